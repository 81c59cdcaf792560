// The main window's part in the shell: the tray icon, hiding to the tray and
// showing again, the about box and the outside links.
#include "app/mainwindow.h"
#include "base/constants.h"
#include "shell/aboutbox.h"
#include "shell/pictures.h"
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

void MainWindow::buildTrayIcon()
{
    m_trayIcon = new QSystemTrayIcon(programIcon(), this);
    m_trayIcon->setObjectName(QStringLiteral("trayIcon"));
    m_trayIcon->setToolTip(fromUtf8(ApplicationTitle));
    // The right button opens the menu; the left one brings the window back.
    m_trayIcon->setContextMenu(m_trayMenu);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            afterRead([this] { showWindow(); });
    });
    if (systemTrayAvailable())
        m_trayIcon->show();
}

bool MainWindow::trayUsable() const
{
    return m_trayIcon && m_trayIcon->isVisible() && systemTrayAvailable();
}

void MainWindow::bindMinimizeToTray()
{
    new MinimizeWatcher(this, [this] { guarded([this] { hideToTray(); }); });
}

void MainWindow::showWindow()
{
    m_showWindowAction->setEnabled(false);
    m_hideToTrayAction->setEnabled(true);
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void MainWindow::hideToTray()
{
    if (!trayUsable()) {
        // Hidden with no tray icon, the window could never come back: it stays on the task bar.
        if (!isMinimized())
            showMinimized();
        return;
    }
    m_hideToTrayAction->setEnabled(false);
    m_showWindowAction->setEnabled(true);
    hide();
}

void MainWindow::showAboutBox()
{
    if (!m_aboutBox)
        return;
    if (m_aboutBox->isVisible()) {
        // Asked again from the tray while the box is open.
        m_aboutBox->raise();
        m_aboutBox->activateWindow();
        return;
    }
    m_aboutBox->exec();
}

void MainWindow::contactMaker()
{
    QDesktopServices::openUrl(QUrl(fromUtf8(ContactMailAddress)));
}

void MainWindow::openHomePage()
{
    QDesktopServices::openUrl(QUrl(fromUtf8(HomePageAddress)));
}

} // namespace kestrune
