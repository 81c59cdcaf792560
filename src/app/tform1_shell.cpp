// The main window's part in the shell: the tray icon, hiding to the tray and
// showing again, the about box and the outside links.
#include "app/tform1.h"
#include "base/constants.h"
#include "shell/pictures.h"
#include "shell/tform2.h"
#include "shell/tray.h"
#include "ui/guard.h"
#include "ui/qtstrings.h"

#include <QAction>
#include <QDesktopServices>
#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <utility>

namespace kestrune {
namespace {

// Runs a handler after the window has been minimised, once the minimise itself is over.
class MinimizeWatcher : public QObject {
public:
    MinimizeWatcher(QWidget* window, std::function<void()> handler)
        : QObject(window)
        , m_handler(std::move(handler))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange) {
            auto* window = static_cast<QWidget*>(watched);
            if (window->isMinimized())
                QTimer::singleShot(0, this, [this] { m_handler(); });
        }
        return false;
    }

private:
    std::function<void()> m_handler;
};

} // namespace

void TForm1::buildTrayIcon()
{
    antTaskbarIcon1 = new QSystemTrayIcon(programIcon(), this);
    antTaskbarIcon1->setObjectName(QStringLiteral("antTaskbarIcon1"));
    antTaskbarIcon1->setToolTip(fromUtf8(ApplicationTitle));
    // The right button opens the menu; the left one brings the window back.
    antTaskbarIcon1->setContextMenu(PopupMenu1);
    connect(antTaskbarIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            afterRead([this] { N17Click(); });
    });
    if (systemTrayAvailable())
        antTaskbarIcon1->show();
}

bool TForm1::trayUsable() const
{
    return antTaskbarIcon1 && antTaskbarIcon1->isVisible() && systemTrayAvailable();
}

void TForm1::bindMinimizeToTray()
{
    new MinimizeWatcher(this, [this] { guarded([this] { N18Click(); }); });
}

void TForm1::N17Click()
{
    N17->setEnabled(false);
    N18->setEnabled(true);
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TForm1::N18Click()
{
    if (!trayUsable()) {
        // Hidden with no tray icon, the window could never come back: it stays on the task bar.
        if (!isMinimized())
            showMinimized();
        return;
    }
    N18->setEnabled(false);
    N17->setEnabled(true);
    hide();
}

void TForm1::N15Click()
{
    if (!m_form2)
        return;
    if (m_form2->isVisible()) {
        // Asked again from the tray while the box is open.
        m_form2->raise();
        m_form2->activateWindow();
        return;
    }
    m_form2->exec();
}

void TForm1::N14Click()
{
    QDesktopServices::openUrl(QUrl(fromUtf8(ContactMailAddress)));
}

void TForm1::N20Click()
{
    QDesktopServices::openUrl(QUrl(fromUtf8(HomePageAddress)));
}

} // namespace kestrune
