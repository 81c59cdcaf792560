/*
 * Builds the about dialog at a fixed size of 272 by 190. An etched frame fills the dialog through
 * a margin-free layout, and its children are set at absolute pixel positions rather than by a
 * layout: a logo and a banner picture, blue product and version labels, and three link labels. An
 * OK button on the dialog itself accepts it. The pictures are loaded last, from the options or the
 * built-in defaults. Each time the box is shown, it is centred on the screen.
 */
#include "shell/aboutbox.h"

#include "base/constants.h"
#include "base/version.h"
#include "shell/linklabel.h"
#include "shell/pictures.h"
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

// The families are tried in the order given. The sans serif style hint picks the face when none of
// them is installed. The size is set in pixels, not points.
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
    // Eleven pixels is the 8 points of the comment at 96 dots per inch: 8 × 96 / 72 ≈ 10.7.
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
    // These labels are outside any layout, so they must be sized to their text, in their own font,
    // before they are placed.
    label->adjustSize();
    label->move(at);
    return label;
}

QLabel* pictureLabel(QWidget* parent, const QString& name, QPoint at)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // The label stays empty and unsized until loadPicture gives it an image.
    label->setAlignment(Qt::AlignCenter);
    label->move(at);
    return label;
}

// A picture the box cannot read is reported; the box is still built and shows the rest.
void loadPicture(QLabel* label, const QString& path)
{
    guarded([&] {
        const QImage image = readJpegPicture(path);
        label->setPixmap(QPixmap::fromImage(image));
        // No layout sizes the label, so it takes the picture's own size.
        label->resize(image.size());
    });
}

LinkLabel* link(QWidget* parent, const QString& name, std::string_view caption, std::string_view url, QPoint at)
{
    auto* label = new LinkLabel(parent);
    label->setObjectName(name);
    label->setCaption(fromUtf8(caption));
    label->setUrl(fromUtf8(url));
    label->move(at);
    return label;
}

} // namespace

AboutBox::AboutBox(Options options, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutBox"));
    setWindowTitle(QStringLiteral("关于本软件"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    if (parent)
        setWindowModality(Qt::WindowModal);
    setWindowIcon(programIcon());
    setFont(dialogFont());
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    // All the positions below are worked out for this size.
    resize(272, 190);

    m_aboutPanel = etchedFrame(this, QStringLiteral("aboutPanel"));
    // The layout only makes the frame cover the dialog. Everything inside the frame is placed by
    // move.
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(m_aboutPanel);

    m_logoLabel = pictureLabel(m_aboutPanel, QStringLiteral("logoLabel"), {20, 8});
    m_productNameLabel = blueLabel(
        m_aboutPanel, QStringLiteral("productNameLabel"), QStringLiteral("Kestrune"), songFont(12, true), {112, 16});
    m_versionLabel
        = blueLabel(m_aboutPanel, QStringLiteral("versionLabel"), QStringLiteral("Ver " KESTRUNE_SHORT_VERSION),
            fontOf({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}, 13),
            {216, 14});
    m_bannerLabel = pictureLabel(m_aboutPanel, QStringLiteral("bannerLabel"), {20, 64});

    m_webSiteLink = link(m_aboutPanel, QStringLiteral("webSiteLink"), WebSiteCaption, WebSiteAddress, {16, 88});
    m_moreProgramsLink
        = link(m_aboutPanel, QStringLiteral("moreProgramsLink"), HomePageAddress, MoreProgramsAddress, {16, 108});
    m_messengerLink
        = link(m_aboutPanel, QStringLiteral("messengerLink"), MessengerCaption, MessengerMailAddress, {16, 130});

    m_okButton = new QPushButton(QStringLiteral("确 定"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setFont(songFont(12));
    m_okButton->setGeometry(207, 156, 50, 25);
    m_okButton->setDefault(true);
    // The button belongs to the dialog, not the frame, so it is raised to stay above the frame
    // that covers the whole dialog.
    m_okButton->raise();
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);

    // An empty path in the options means the built-in picture. This runs after every widget
    // exists, so a picture that fails to load leaves the rest of the box in place.
    loadPicture(m_logoLabel, options.logoPicture.isEmpty() ? QString::fromUtf16(LogoPicture) : options.logoPicture);
    loadPicture(
        m_bannerLabel, options.bannerPicture.isEmpty() ? QString::fromUtf16(BannerPicture) : options.bannerPicture);
}

void AboutBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs after the base handling, on every show, not only the first.
    centreOnScreen(*this);
}

} // namespace kestrune
