#include "shell/pictures.h"

#include "base/errors.h"
#include "ui/qtstrings.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <string>
#include <utility>

namespace kestrune {
namespace {

// Pictures larger than this are refused before any pixel memory is taken.
constexpr qint64 MaxJpegPixels = 4096 * 4096;

[[noreturn]] void damaged(const QString& path, const std::string& reason)
{
    throw Error(path.toUtf8().toStdString() + ": Damaged JPEG picture: " + reason);
}

} // namespace

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/pictures/icon/kestrune-%1.png").arg(size), QSize(size, size));
    return icon;
}

QIcon toolButtonIcon(const QString& name)
{
    // Each look at 16 x 16 and, for a screen at twice the scale, at 32 x 32. The 32-pixel files
    // are added by their own size: QIcon's automatic look-up of "@2x" files happens only when
    // the application's scale is above 1 while the icon is built, and would file them as 16.
    QIcon icon;
    const QString base = QStringLiteral(":/pictures/toolbar/") + name;
    for (const auto& [look, mode] :
        {std::pair {QStringLiteral(""), QIcon::Normal}, std::pair {QStringLiteral("-disabled"), QIcon::Disabled}}) {
        icon.addFile(base + look + QStringLiteral(".png"), QSize(16, 16), mode);
        icon.addFile(base + look + QStringLiteral("@2x.png"), QSize(32, 32), mode);
    }
    return icon;
}

QImage readJpegPicture(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StreamError(StreamError::Kind::Open, toFsPath(path));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw StreamError(StreamError::Kind::Read);

    // Qt's JPEG plugin decodes what it can of a cut-off file and fills the rest with grey, only
    // logging libjpeg's warning; a picture here is either whole or refused, so the start and the
    // end of the data are checked first.
    if (!bytes.startsWith("\xFF\xD8\xFF"))
        damaged(path, "Not a JPEG file");
    if (!bytes.endsWith("\xFF\xD9"))
        damaged(path, "Premature end of JPEG file");

    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    if (!reader.canRead()) {
        if (reader.error() == QImageReader::UnsupportedFormatError)
            throw Error(path.toUtf8().toStdString()
                + ": JPEG pictures cannot be read: Qt's JPEG image plugin (libqjpeg.so) is missing");
        damaged(path, reader.errorString().toStdString());
    }
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > MaxJpegPixels)
        damaged(path, "Picture too large");
    const QImage image = reader.read();
    if (image.isNull())
        damaged(path, reader.errorString().toStdString());
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace kestrune
