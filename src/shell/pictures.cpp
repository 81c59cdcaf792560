#include "shell/pictures.h"

#include "base/errors.h"
#include "shell/jpegdecode.h"
#include "ui/qtstrings.h"

#include <QFile>

#include <string>

namespace kestrune {

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/pictures/icon/kestrune-%1.png").arg(size), QSize(size, size));
    return icon;
}

QIcon toolButtonIcon(const QString& name)
{
    QIcon icon;
    const QString base = QStringLiteral(":/pictures/toolbar/") + name;
    icon.addFile(base + QStringLiteral(".png"), QSize(16, 16), QIcon::Normal);
    icon.addFile(base + QStringLiteral("-disabled.png"), QSize(16, 16), QIcon::Disabled);
    return icon;
}

QImage readJpegPicture(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StreamError(StreamError::Kind::Open, toFsPath(path));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw StreamError(StreamError::Kind::Read);

    JpegPicture picture;
    try {
        picture = decodeJpeg(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    } catch (const Error& error) {
        throw Error(path.toUtf8().toStdString() + ": " + error.what());
    }
    const QImage view(
        picture.rgb.data(), picture.width, picture.height, qsizetype(picture.width) * 3, QImage::Format_RGB888);
    return view.convertToFormat(QImage::Format_RGB32);
}

} // namespace kestrune
