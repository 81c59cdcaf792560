/*
 * Tests the window's shell: the tray icon and its menu, hiding and showing, tool-bar and program
 * pictures, the about box's layout and modality, link colours, the addresses commands open, and
 * reading JPEG pictures. Tray availability is forced per test, and windows are built by create(),
 * so a test can change that setting before the window exists. Opened addresses are collected by an
 * OpenedUrls member and read with take(). Dialogs raised by the code under test go to
 * ScriptedDialogs, which the tests check with seen().
 */
#include "app/mainwindow.h"
#include "base/codepage.h"
#include "base/constants.h"
#include "base/errors.h"
#include "fakepageview.h"
#include "findchild.h"
#include "openedurls.h"
#include "scripteddialogs.h"
#include "shell/aboutbox.h"
#include "shell/linklabel.h"
#include "shell/pictures.h"
#include "shell/tray.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kestrune;
using namespace kestrune::test;

namespace {

QString text(std::string_view utf8)
{
    // The explicit length lets a string_view without a terminator be converted.
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

class Shell : public testing::Test {
protected:
    // Every Shell test starts with a tray forced to exist; the destructor passes std::nullopt to
    // clear that setting again.
    Shell() { setSystemTrayAvailable(true); }
    ~Shell() override { setSystemTrayAvailable(std::nullopt); }

    void create()
    {
        // Building the window here rather than in the constructor lets a test change tray
        // availability first. The window is then handed the fixture's about box.
        form = std::make_unique<MainWindow>(fakeViewOptions(dir.path()));
        form->setAboutBox(&about);
    }
    // The menu's two visibility items: {m_showWindowAction enabled, m_hideToTrayAction enabled}.
    std::pair<bool, bool> menuStates() const
    {
        return {child<QAction>(*form, "showWindowAction")->isEnabled(),
            child<QAction>(*form, "hideToTrayAction")->isEnabled()};
    }
    void clickTrayIcon(QSystemTrayIcon::ActivationReason reason = QSystemTrayIcon::Trigger)
    {
        // Emitting activated directly stands in for the platform reporting a click on the icon.
        emit child<QSystemTrayIcon>(*form, "trayIcon")->activated(reason);
    }

    TempDir dir;
    ScriptedDialogs dialogs;
    OpenedUrls opened;
    AboutBox about;
    // Declared last, so the window is destroyed before the about box it was handed.
    std::unique_ptr<MainWindow> form;
};

// Collects Qt's warnings while it lives.
class Warnings {
public:
    // The previous handler is kept so the destructor can put it back; while installed, messages
    // are only collected, not passed on.
    Warnings() { s_previous = qInstallMessageHandler(&Warnings::collect); }
    ~Warnings() { qInstallMessageHandler(s_previous); }
    static QStringList& seen()
    {
        // A function-local static, shared by every Warnings instance; tests clear it themselves
        // before use.
        static QStringList messages;
        return messages;
    }

private:
    static void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        // Debug and info messages are ignored; warnings and anything more serious are kept.
        if (type != QtDebugMsg && type != QtInfoMsg)
            seen().append(message);
    }
    static inline QtMessageHandler s_previous = nullptr;
};

// {show enabled, hide enabled}: a shown window offers only Hide, a hidden one only Show.
const std::pair<bool, bool> kShown {false, true};
const std::pair<bool, bool> kHidden {true, false};

TEST_F(Shell, TrayIconCarriesTheProgramIconTitleAndMenu)
{
    create();
    QSystemTrayIcon* tray = child<QSystemTrayIcon>(*form, "trayIcon");
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->objectName(), QStringLiteral("trayIcon"));
    EXPECT_TRUE(tray->isVisible());
    EXPECT_EQ(tray->toolTip(), text(ApplicationTitle));
    // The check is on the title's length in CP936 bytes, not in characters.
    EXPECT_LE(utf8ToCp936(ApplicationTitle).size(), 63u);
    EXPECT_EQ(tray->contextMenu(), child<QMenu>(*form, "trayMenu"));
    for (int size : {16, 32})
        EXPECT_EQ(tray->icon().pixmap(size).size(), QSize(size, size));
    EXPECT_FALSE(form->windowIcon().isNull());
    EXPECT_EQ(menuStates(), kShown);
}

TEST_F(Shell, HideAndShowSwapTheMenuStatesAndLeaveTheRunAlone)
{
    create();
    form->show();
    // The page timer runs throughout, to prove that hiding and showing never stop it.
    child<QTimer>(*form, "pageTimer")->start();

    child<QAction>(*form, "hideToTrayAction")->trigger();
    EXPECT_TRUE(form->isHidden());
    EXPECT_EQ(menuStates(), kHidden);
    EXPECT_TRUE(child<QSystemTrayIcon>(*form, "trayIcon")->isVisible());
    EXPECT_TRUE(child<QTimer>(*form, "pageTimer")->isActive());

    // Only a left click (Trigger) shows; the menu's button and the middle one do not.
    clickTrayIcon(QSystemTrayIcon::Context);
    clickTrayIcon(QSystemTrayIcon::MiddleClick);
    EXPECT_TRUE(form->isHidden());

    clickTrayIcon();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(menuStates(), kShown);
    clickTrayIcon(); // while shown: nothing changes
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(menuStates(), kShown);

    child<QAction>(*form, "hideToTrayAction")->trigger();
    child<QAction>(*form, "showWindowAction")->trigger();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(menuStates(), kShown);
    EXPECT_TRUE(child<QTimer>(*form, "pageTimer")->isActive());
    EXPECT_TRUE(dialogs.seen().empty());
}

TEST_F(Shell, MinimisingHidesToTheTrayAndShowingRestores)
{
    create();
    form->show();
    form->showMinimized();
    // Processing events lets the window react to the minimise, which is when it hides itself.
    QApplication::processEvents();
    EXPECT_TRUE(form->isHidden());
    EXPECT_EQ(menuStates(), kHidden);

    child<QAction>(*form, "showWindowAction")->trigger();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isMinimized());
    EXPECT_EQ(menuStates(), kShown);

    // A maximised window comes back maximised.
    form->showMaximized();
    form->showMinimized();
    QApplication::processEvents();
    EXPECT_TRUE(form->isHidden());
    clickTrayIcon();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->isMaximized());
    EXPECT_FALSE(form->isMinimized());
}

TEST_F(Shell, WithoutATrayTheWindowIsNeverHidden)
{
    // Set before create(), so the window is built without a tray. Minimising then leaves it
    // visible, and the hide action only minimises it.
    setSystemTrayAvailable(false);
    create();
    EXPECT_FALSE(child<QSystemTrayIcon>(*form, "trayIcon")->isVisible());
    form->show();
    form->showMinimized();
    QApplication::processEvents();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->isMinimized());

    form->showNormal();
    child<QAction>(*form, "hideToTrayAction")->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->isMinimized());
    EXPECT_EQ(menuStates(), kShown);
    EXPECT_TRUE(dialogs.seen().empty());
}

TEST_F(Shell, ToolBarPicturesHaveAGreyedDisabledLook)
{
    create();
    for (QToolButton* button : {child<QToolButton>(*form, "importButton"), child<QToolButton>(*form, "startButton"),
             child<QToolButton>(*form, "stopButton"), child<QToolButton>(*form, "saveButton"),
             child<QToolButton>(*form, "saveProgressButton"), child<QToolButton>(*form, "mergeButton"),
             child<QToolButton>(*form, "homePageButton"), child<QToolButton>(*form, "aboutButton"),
             child<QToolButton>(*form, "exitButton")}) {
        const QIcon icon = button->icon();
        const QImage normal = icon.pixmap(16, QIcon::Normal).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage disabled = icon.pixmap(16, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(normal.size(), QSize(16, 16)) << button->objectName().toStdString();
        ASSERT_EQ(disabled.size(), QSize(16, 16));
        // A normal picture must have at least one opaque pixel with HSL saturation above 100 (on a
        // 0–255 scale). Each visible disabled pixel must have equal red, green and blue, and there
        // must be more than 20 of them.
        bool colourful = false;
        int greyPixels = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const QColor n = normal.pixelColor(x, y);
                colourful |= n.alpha() == 255 && n.hslSaturation() > 100;
                const QColor d = disabled.pixelColor(x, y);
                // Fully transparent pixels carry no colour and are skipped.
                if (d.alpha() == 0)
                    continue;
                EXPECT_TRUE(d.red() == d.green() && d.green() == d.blue()) << button->objectName().toStdString();
                ++greyPixels;
            }
        }
        EXPECT_TRUE(colourful) << button->objectName().toStdString();
        EXPECT_GT(greyPixels, 20) << button->objectName().toStdString();
    }
}

// On a screen at twice the scale the tool-bar pictures, greyed or not, come from their 32-pixel
// drawings, not from the 16-pixel ones stretched; the program icon (tray and window) has a
// picture of each size the screen asks for.
TEST(Pictures, TwiceTheScaleHasPicturesDrawnForIt)
{
    // Pixmaps keep their pixels premultiplied: both sides are compared so.
    const auto argb = [](const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32_Premultiplied); };
    for (const char* name : {"import", "search", "stop", "save", "progress", "merge", "home", "about", "exit"}) {
        const QIcon icon = toolButtonIcon(QString::fromLatin1(name));
        // Each name is checked in both modes; for example, merge with Disabled reads
        // :/pictures/toolbar/merge-disabled with @2x.png or .png appended.
        for (const auto& [mode, look] : {std::pair {QIcon::Normal, ""}, std::pair {QIcon::Disabled, "-disabled"}}) {
            const QString base
                = QStringLiteral(":/pictures/toolbar/%1%2").arg(QLatin1String(name), QLatin1String(look));
            const std::string label = base.toStdString();
            // A 16×16 request at ratio 2.0 must yield a 32×32 pixmap marked with ratio 2.
            const QPixmap sharp = icon.pixmap(QSize(16, 16), 2.0, mode);
            EXPECT_EQ(sharp.size(), QSize(32, 32)) << label;
            EXPECT_EQ(sharp.devicePixelRatio(), 2.0) << label;
            const QImage drawn(base + QStringLiteral("@2x.png"));
            ASSERT_EQ(drawn.size(), QSize(32, 32)) << label;
            EXPECT_TRUE(argb(sharp.toImage()) == argb(drawn)) << label;
            // The 2x drawing must differ from the 16-pixel file scaled to 32. Otherwise equality
            // with the drawing would not show that stretching was avoided.
            EXPECT_FALSE(argb(drawn) == argb(QImage(base + QStringLiteral(".png")).scaled(32, 32))) << label;
            // At ratio 1.0 the 16-pixel file is used unchanged.
            EXPECT_TRUE(
                argb(icon.pixmap(QSize(16, 16), 1.0, mode).toImage()) == argb(QImage(base + QStringLiteral(".png"))))
                << label;
        }
    }
    const QIcon program = programIcon();
    for (int size : {16, 24, 32, 64, 128}) {
        const QImage image = program.pixmap(QSize(size, size), 2.0).toImage();
        // The file used is the drawing at twice the size; for example, 24 at scale 2 must match
        // the 48-pixel file.
        const QImage drawn(QStringLiteral(":/pictures/icon/kestrune-%1.png").arg(2 * size));
        ASSERT_EQ(drawn.size(), QSize(2 * size, 2 * size)) << size;
        EXPECT_TRUE(argb(image) == argb(drawn)) << size;
    }
}

TEST_F(Shell, AboutBoxControls)
{
    // This uses the fixture's about box alone; create() is never called.
    EXPECT_EQ(about.objectName(), QStringLiteral("aboutBox"));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("关于本软件"));
    const Qt::WindowFlags flags = about.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(about.size(), QSize(272, 190));
    EXPECT_FALSE(about.windowIcon().isNull());
    EXPECT_TRUE(about.isHidden());

    // The pictures, read through Qt's JPEG plugin, give the controls their sizes.
    EXPECT_EQ(child<QLabel>(about, "logoLabel")->geometry(), QRect(20, 8, 66, 46));
    EXPECT_EQ(child<QLabel>(about, "logoLabel")->pixmap().size(), QSize(66, 46));
    EXPECT_EQ(child<QLabel>(about, "bannerLabel")->geometry(), QRect(20, 64, 188, 18));
    EXPECT_EQ(child<QLabel>(about, "bannerLabel")->pixmap().size(), QSize(188, 18));
    EXPECT_EQ(child<QLabel>(about, "logoLabel")->parentWidget(), child<QFrame>(about, "aboutPanel"));

    const QColor blue(0, 0, 255);
    EXPECT_EQ(child<QLabel>(about, "productNameLabel")->text(), QStringLiteral("Kestrune"));
    EXPECT_EQ(child<QLabel>(about, "productNameLabel")->pos(), QPoint(112, 16));
    EXPECT_EQ(child<QLabel>(about, "productNameLabel")->font().pixelSize(), 12);
    EXPECT_TRUE(child<QLabel>(about, "productNameLabel")->font().bold());
    EXPECT_EQ(child<QLabel>(about, "productNameLabel")->palette().color(QPalette::WindowText), blue);
    EXPECT_EQ(child<QLabel>(about, "versionLabel")->text(), QStringLiteral("Ver 2.6"));
    EXPECT_EQ(child<QLabel>(about, "versionLabel")->pos(), QPoint(216, 14));
    EXPECT_EQ(child<QLabel>(about, "versionLabel")->font().pixelSize(), 13);
    EXPECT_EQ(child<QLabel>(about, "versionLabel")->palette().color(QPalette::WindowText), blue);

    struct Link {
        LinkLabel* link;
        const char* name;
        std::string_view caption;
        std::string_view url;
        QPoint at;
    };
    // One row per link gives its widget, object name, expected caption, address and position on
    // the panel.
    for (const Link& l :
        {Link {child<LinkLabel>(about, "webSiteLink"), "webSiteLink", WebSiteCaption, WebSiteAddress, {16, 88}},
            Link {child<LinkLabel>(about, "moreProgramsLink"), "moreProgramsLink", HomePageAddress, MoreProgramsAddress,
                {16, 108}},
            Link {child<LinkLabel>(about, "messengerLink"), "messengerLink", MessengerCaption, MessengerMailAddress,
                {16, 130}}}) {
        EXPECT_EQ(l.link->objectName(), QString::fromLatin1(l.name));
        EXPECT_EQ(l.link->caption(), text(l.caption));
        EXPECT_EQ(l.link->url(), text(l.url));
        EXPECT_EQ(l.link->pos(), l.at);
        EXPECT_EQ(l.link->parentWidget(), child<QFrame>(about, "aboutPanel"));
        EXPECT_TRUE(l.link->font().bold() && l.link->font().underline());
        const QFontMetrics metrics(l.link->font());
        // A link is sized to its caption: text width plus 6 and font height plus 2.
        EXPECT_EQ(l.link->size(), QSize(metrics.horizontalAdvance(l.link->caption()) + 6, metrics.height() + 2));
        EXPECT_EQ(l.link->cursor().shape(), Qt::PointingHandCursor);
    }
    EXPECT_NE(text(MoreProgramsAddress), text(HomePageAddress));
    EXPECT_NE(text(MessengerMailAddress), text(ContactMailAddress));

    EXPECT_EQ(child<QPushButton>(about, "okButton")->text(), QStringLiteral("确 定"));
    EXPECT_EQ(child<QPushButton>(about, "okButton")->geometry(), QRect(207, 156, 50, 25));
    EXPECT_EQ(child<QPushButton>(about, "okButton")->parentWidget(), &about);
    // As the default button, OK takes the Return key, which the modality test relies on.
    EXPECT_TRUE(child<QPushButton>(about, "okButton")->isDefault());
    EXPECT_EQ(child<QPushButton>(about, "okButton")->font().pixelSize(), 12);
}

TEST_F(Shell, AboutBoxBlocksTheMainWindowOnlyAndASecondRequestBringsItForward)
{
    create();
    // The box is parented to the window, so window-level modality blocks only that window.
    AboutBox box({}, form.get());
    form->setAboutBox(&box);
    // The tray icon has a window of its own; this one stands in for it.
    QPushButton trayWindow(QStringLiteral("tray"));
    trayWindow.show();
    QSignalSpy trayClicks(&trayWindow, &QPushButton::clicked);
    Warnings warnings;
    Warnings::seen().clear();

    int rounds = 0;
    // click() and trigger() below block until the box closes. The callback is therefore queued on
    // the box and runs once its modal loop has started.
    const auto whileOpen = [&](auto close) {
        QTimer::singleShot(0, &box, [&, close] {
            EXPECT_TRUE(box.isVisible());
            EXPECT_TRUE(box.isModal());
            QTest::mouseClick(trayWindow.windowHandle(), Qt::LeftButton, {}, trayWindow.rect().center());
            EXPECT_EQ(trayClicks.count(), rounds + 1);
            // In later rounds the window is hidden, so the blocked-click check on it is skipped.
            if (form->isVisible()) {
                const QPoint home
                    = child<QToolButton>(*form, "homePageButton")
                          ->mapTo(form.get(), child<QToolButton>(*form, "homePageButton")->rect().center());
                QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, home);
                EXPECT_TRUE(opened.take().isEmpty()) << "the main window took a click";
            }
            // A second request while the box is open must return without nesting, or the outer
            // trigger would never see it close.
            child<QAction>(*form, "aboutAction")->trigger(); // returns at once: the box is already open
            EXPECT_TRUE(box.isVisible());
            close();
            ++rounds;
        });
    };
    form->show();
    // The first round closes with Return, which reaches the default OK button.
    whileOpen([&] { QTest::keyClick(&box, Qt::Key_Return); });
    child<QToolButton>(*form, "aboutButton")->click();
    EXPECT_TRUE(box.isHidden());

    // The remaining two rounds open the box from the menu action while the window is hidden,
    // closing once with OK and once with close().
    child<QAction>(*form, "hideToTrayAction")->trigger(); // from the tray while the window is hidden; it stays hidden
    whileOpen([&] { child<QPushButton>(box, "okButton")->click(); });
    child<QAction>(*form, "aboutAction")->trigger();
    EXPECT_TRUE(form->isHidden());
    whileOpen([&] { box.close(); }); // the close box
    child<QAction>(*form, "aboutAction")->trigger();

    // Three rounds: Return, the OK button and close().
    EXPECT_EQ(rounds, 3);
    EXPECT_TRUE(form->isHidden());
    EXPECT_TRUE(box.isHidden());
    // The box was never asked to run modally over itself.
    EXPECT_TRUE(Warnings::seen().filter(QStringLiteral("QDialog::exec")).isEmpty())
        << Warnings::seen().join(u'\n').toStdString();
    EXPECT_TRUE(dialogs.seen().empty());
}

TEST_F(Shell, LinkColoursThroughHoverPressAndLeave)
{
    about.show();
    LinkLabel* link = child<LinkLabel>(about, "webSiteLink");
    // Scans the link's rendered pixels for one exact colour; antialiased edges alone would not
    // match.
    const auto shows = [link](const QColor& colour) {
        const QImage image = link->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == colour)
                    return true;
        return false;
    };
    const QPointF inside(5, 5);
    // The enter event is built by hand so the hover state changes without moving a real pointer.
    QEnterEvent enter(inside, inside, link->mapToGlobal(inside));
    QEvent leave(QEvent::Leave);

    EXPECT_EQ(link->textColor(), LinkLabel::restColor());
    EXPECT_TRUE(shows(LinkLabel::restColor()));
    QApplication::sendEvent(link, &enter);
    EXPECT_EQ(link->textColor(), LinkLabel::hoverColor());
    EXPECT_TRUE(shows(LinkLabel::hoverColor()));

    // A right press opens nothing; only the left press opens the address.
    QTest::mousePress(link, Qt::RightButton, {}, inside.toPoint());
    EXPECT_TRUE(opened.take().isEmpty());
    QTest::mousePress(link, Qt::LeftButton, {}, inside.toPoint());
    EXPECT_EQ(opened.take(), QStringList {text(WebSiteAddress)}); // on the press, before any release
    QTest::mouseRelease(link, Qt::LeftButton, {}, inside.toPoint());
    EXPECT_TRUE(opened.take().isEmpty());
    EXPECT_EQ(link->textColor(), LinkLabel::hoverColor());

    QApplication::sendEvent(link, &leave);
    // Leaving after a press gives the pressed colour rather than the resting one.
    EXPECT_EQ(link->textColor(), LinkLabel::pressedColor());
    EXPECT_TRUE(shows(LinkLabel::pressedColor()));

    // Closing and reopening the box keeps the colour; the other links stay blue.
    about.hide();
    about.show();
    // The pressed colour survives hide and show; only the pressed link changes, so messengerLink
    // keeps the resting colour.
    EXPECT_EQ(link->textColor(), LinkLabel::pressedColor());
    EXPECT_EQ(child<LinkLabel>(about, "messengerLink")->textColor(), LinkLabel::restColor());
}

TEST_F(Shell, CommandsAndLinksOpenTheirAddresses)
{
    create();
    child<QAction>(*form, "contactAction")->trigger();
    child<QAction>(*form, "homePageAction")->trigger();
    child<QToolButton>(*form, "homePageButton")->click();
    // The links belong to the fixture's about box, and each is pressed at (4, 4), inside its
    // caption.
    for (LinkLabel* link : {child<LinkLabel>(about, "webSiteLink"), child<LinkLabel>(about, "moreProgramsLink"),
             child<LinkLabel>(about, "messengerLink")})
        QTest::mousePress(link, Qt::LeftButton, {}, QPoint(4, 4));
    // Addresses come out in trigger order: contact, both home-page commands, then the three links
    // top to bottom.
    EXPECT_EQ(opened.take(),
        (QStringList {text(ContactMailAddress), text(HomePageAddress), text(HomePageAddress), text(WebSiteAddress),
            text(MoreProgramsAddress), text(MessengerMailAddress)}));
    EXPECT_TRUE(dialogs.seen().empty());
}

// A picture is either whole or refused with the reason, naming the file: Qt's JPEG plugin alone
// would give a cut-off picture with its lower part grey.
TEST_F(Shell, DamagedPicturesAreRefusedNamingTheFile)
{
    // The raw bytes come from the source folder so that they can be cut or overwritten below.
    const std::string logo = readFile(std::filesystem::path(KESTRUNE_PICTURES_DIR) / "about" / "logo.jpg");
    const QImage whole = readJpegPicture(QStringLiteral(":/pictures/about/logo.jpg"));
    ASSERT_EQ(whole.size(), QSize(66, 46));
    // A real picture, not a grey field: the logo's dark blue lettering is there.
    bool lettering = false;
    // Rows 30–45 are searched for a pixel with blue above 80 and red below 80, which a grey fill
    // could not give.
    for (int y = 30; y < 46; ++y)
        for (int x = 0; x < 66; ++x)
            lettering |= qBlue(whole.pixel(x, y)) > 80 && qRed(whole.pixel(x, y)) < 80;
    EXPECT_TRUE(lettering);

    std::string headerless = logo;
    // The length stays the same, so the damage lies inside the file rather than being a cut.
    headerless.replace(3, 200, 200, '\x55'); // the tables and the frame header overwritten
    // Each case pairs written bytes with the reason that must appear in the error.
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "Not a JPEG file"},
        {"png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "Not a JPEG file"},
        {"start", logo.substr(0, 2), "Not a JPEG file"},
        {"half", logo.substr(0, logo.size() / 2), "Premature end of JPEG file"},
        {"end", logo.substr(0, logo.size() - 2), "Premature end of JPEG file"},
        {"header", headerless, "Unable to read image data"},
    };
    for (const auto& c : cases) {
        const auto path = dir / (std::string(c.name) + ".jpg");
        writeFile(path, c.bytes);
        // The thrown Error's message must be the file's path, then ": Damaged JPEG picture: ",
        // then the reason.
        EXPECT_THAT([&] { readJpegPicture(QString::fromStdString(path.string())); },
            testing::ThrowsMessage<Error>(testing::StrEq(path.string() + ": Damaged JPEG picture: " + c.reason)))
            << c.name;
    }
}

TEST_F(Shell, DamagedOrMissingPictureIsReportedAndTheBoxStillWorks)
{
    // Both built-in pictures decode, which shows the failures below come from the files given to
    // the box.
    for (const char* picture : {"about/logo.jpg", "about/banner.jpg"}) {
        const QImage image = readJpegPicture(QStringLiteral(":/pictures/") + QString::fromLatin1(picture));
        EXPECT_FALSE(image.isNull()) << picture;
    }

    const std::string logo = readFile(std::filesystem::path(KESTRUNE_PICTURES_DIR) / "about" / "logo.jpg");
    const auto damaged = dir / "logo.jpg";
    writeFile(damaged, logo.substr(0, logo.size() / 2));
    // banner.jpg is never written, so opening it fails.
    const auto missing = dir / "banner.jpg";

    dialogs.answerOk();
    dialogs.answerOk();
    // The box reports each bad picture in an error box while it is being built; one Ok is queued
    // for each of the two.
    AboutBox box({QString::fromStdString(damaged.string()), QString::fromStdString(missing.string())});
    ASSERT_EQ(dialogs.seen().size(), 2u);
    EXPECT_EQ(dialogs.seen()[0].kind, DialogKind::Error);
    EXPECT_EQ(dialogs.seen()[0].caption, text(ApplicationTitle));
    EXPECT_EQ(dialogs.seen()[0].text,
        QString::fromStdString(damaged.string())
            + QStringLiteral(": Damaged JPEG picture: Premature end of JPEG file."));
    EXPECT_EQ(
        dialogs.seen()[1].text, QStringLiteral("Cannot open file %1.").arg(QString::fromStdString(missing.string())));
    // A picture that fails leaves its label without a pixmap rather than stopping the box.
    EXPECT_TRUE(child<QLabel>(box, "logoLabel")->pixmap().isNull());
    EXPECT_TRUE(child<QLabel>(box, "bannerLabel")->pixmap().isNull());

    // exec() blocks, so the OK click is queued first to accept from inside the box's loop.
    QTimer::singleShot(0, &box, [&box] { child<QPushButton>(box, "okButton")->click(); });
    EXPECT_EQ(box.exec(), QDialog::Accepted);
}

} // namespace
