/*
 * Builds the about box from widgets placed at fixed coordinates on an etched frame, which a
 * margin-free layout stretches over the whole dialog. The labels, links and OK button are created
 * first. The two pictures are loaded last, each inside guarded, so a picture that cannot be read
 * only brings up an error box and the rest of the box stays. showEvent centres the box on the
 * screen each time it is shown.
 */
#include "shell/tform2.h"

#include "base/constants.h"
#include "base/version.h"
#include "shell/pictures.h"
#include "shell/tcwhyperlink.h"
#include "ui/fonts.h"
#include "ui/guard.h"
#include "ui/qtstrings.h"
#include "ui/widgets.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune {
namespace {

// Sizes are set in pixels rather than points, so each face keeps the box's fixed pixel layout. The
// first installed family in the list is used.
QFont fontOf(const QStringList& families, int pixelSize, bool bold = false)
{
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// The box's own font: "MS Sans Serif" 8 point where it exists, a plain sans serif face elsewhere.
QFont dialogFont()
{
    // 11 pixels is 8 points at 96 dots per inch (8 × 96 / 72 ≈ 10.7).
    return fontOf({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")},
        11);
}

QLabel* blueLabel(QWidget* parent, const QString& name, const QString& text, const QFont& font, QPoint at)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label->setPalette(palette);
    // adjustSize fits the label to its text. Nothing else sizes it, because the label is placed by
    // move and not by a layout.
    label->adjustSize();
    label->move(at);
    return label;
}

QLabel* pictureLabel(QWidget* parent, const QString& name, QPoint at)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    // The label has no picture and keeps its default size until loadPicture resizes it. If reading
    // the picture fails, it stays that way.
    label->move(at);
    return label;
}

// A picture the box cannot read is reported; the box is still built and shows the rest.
void loadPicture(QLabel* label, const QString& path)
{
    guarded([&] {
        // When readJpegPicture throws, guarded shows the error box. The label is then left empty,
        // and construction goes on.
        const QImage image = readJpegPicture(path);
        label->setPixmap(QPixmap::fromImage(image));
        label->resize(image.size());
    });
}

TcwHyperLink* link(QWidget* parent, const QString& name, std::string_view caption, std::string_view url, QPoint at)
{
    auto* label = new TcwHyperLink(parent);
    label->setObjectName(name);
    label->setCaption(fromUtf8(caption));
    label->setUrl(fromUtf8(url));
    label->move(at);
    return label;
}

} // namespace

TForm2::TForm2(Options options, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("关于本软件"));
    // CustomizeWindowHint limits the frame to the hints listed here, so the frame offers no
    // minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    // Without a parent the modality is left as it is, and exec decides it.
    if (parent)
        setWindowModality(Qt::WindowModal);
    setWindowIcon(programIcon());
    setFont(dialogFont());
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    resize(272, 190);

    AboutPanel = etchedFrame(this, QStringLiteral("AboutPanel"));
    // The zero margins let AboutPanel cover the whole dialog. Everything else is positioned inside
    // the panel by coordinates.
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(AboutPanel);

    ProgramIcon = pictureLabel(AboutPanel, QStringLiteral("ProgramIcon"), {20, 8});
    ProductName = blueLabel(
        AboutPanel, QStringLiteral("ProductName"), QStringLiteral("Kestrune"), songFont(12, true), {112, 16});
    Version = blueLabel(AboutPanel, QStringLiteral("Version"), QStringLiteral("Ver " KESTRUNE_SHORT_VERSION),
        fontOf({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}, 13),
        {216, 14});
    Image1 = pictureLabel(AboutPanel, QStringLiteral("Image1"), {20, 64});

    cwHyperLink1 = link(AboutPanel, QStringLiteral("cwHyperLink1"), WebSiteCaption, WebSiteAddress, {16, 88});
    cwHyperLink3 = link(AboutPanel, QStringLiteral("cwHyperLink3"), HomePageAddress, MoreProgramsAddress, {16, 108});
    cwHyperLink2 = link(AboutPanel, QStringLiteral("cwHyperLink2"), MessengerCaption, MessengerMailAddress, {16, 130});

    // The button belongs to the dialog and not to the panel. raise keeps it above the panel, which
    // covers the same area.
    OKButton = new QPushButton(QStringLiteral("确 定"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setFont(songFont(12));
    OKButton->setGeometry(207, 156, 50, 25);
    OKButton->setDefault(true);
    OKButton->raise();
    connect(OKButton, &QPushButton::clicked, this, [this] { guarded([this] { OKButtonClick(); }); });

    // An empty option falls back to the built-in resource. A test can pass a path that does not
    // exist to exercise the error box.
    loadPicture(ProgramIcon, options.logoPicture.isEmpty() ? QString::fromUtf16(LogoPicture) : options.logoPicture);
    loadPicture(Image1, options.bannerPicture.isEmpty() ? QString::fromUtf16(BannerPicture) : options.bannerPicture);
}

void TForm2::OKButtonClick()
{
    accept();
}

void TForm2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The base class runs first, so the box is recentred on every showing.
    centreOnScreen(*this);
}

} // namespace kestrune
