/*
 * Carries out the search run's requests on the main window: each RunHost call becomes a call on
 * one of MainWindow's widgets, its page timer, page view or tray icon, or a dialog. Text from the
 * run arrives as UTF-8 and becomes QString here; text going back is code page 936 bytes from an
 * input box or UTF-16 from the page. The timer calls touch the timer only when its state or
 * interval would change, so that repeating them does not reset a running countdown.
 */
#include "app/windowrunhost.h"

#include "app/mainwindow.h"
#include "base/constants.h"
#include "search/localaddress.h"
#include "search/pageview.h"
#include "search/resultlistmodel.h"
#include "ui/dialogs.h"
#include "ui/lenientspinbox.h"
#include "ui/qtstrings.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>

namespace kestrune {

std::string WindowRunHost::localAddress()
{
    // A lookup given in the window's options takes the place of the system one.
    const auto& given = m_window.m_options.localAddress;
    return given ? given() : kestrune::localAddress();
}

void WindowRunHost::information(std::string_view text)
{
    Dialogs::information(fromUtf8(text));
}

void WindowRunHost::message(std::string_view text)
{
    Dialogs::message(fromUtf8(text));
}

std::optional<std::string> WindowRunHost::inputBox(
    std::string_view caption, std::string_view prompt, std::string_view value)
{
    const auto entry = Dialogs::inputBox(fromUtf8(caption), fromUtf8(prompt), fromUtf8(value));
    // An empty result from the dialog passes on as nullopt; an entry goes back as code page 936
    // bytes.
    if (!entry)
        return std::nullopt;
    return toCp936Bytes(*entry);
}

void WindowRunHost::repaint()
{
    m_window.repaint();
}

void WindowRunHost::setPanel(int panel, std::string_view text)
{
    m_window.setPanelText(panel, fromUtf8(text));
}

void WindowRunHost::setCommands(bool start, bool stop, bool import)
{
    m_window.m_startButton->setEnabled(start);
    m_window.m_stopButton->setEnabled(stop);
    m_window.m_importButton->setEnabled(import);
}

void WindowRunHost::clearResults()
{
    m_window.m_results->clear();
}

void WindowRunHost::addPageNumbers()
{
    m_window.addPageNumbers();
}

void WindowRunHost::setTimerInterval(int milliseconds)
{
    // QTimer restarts an active countdown on any new interval; only a changed one should.
    if (m_window.m_pageTimer->interval() != milliseconds)
        m_window.m_pageTimer->setInterval(milliseconds);
}

void WindowRunHost::setTimerEnabled(bool enabled)
{
    // QTimer::start() restarts a running timer, so it is called only on a stopped one.
    if (!enabled)
        m_window.m_pageTimer->stop();
    else if (!m_window.m_pageTimer->isActive())
        m_window.m_pageTimer->start();
}

int WindowRunHost::intervalSeconds()
{
    return m_window.m_intervalBox->readValue();
}

void WindowRunHost::navigate(const std::string& url)
{
    // Each byte of the URL is read as one Latin-1 character.
    m_window.m_pageView->navigate(QString::fromLatin1(url.data(), qsizetype(url.size())));
}

std::optional<std::u16string> WindowRunHost::pageText()
{
    const std::optional<QString> text = m_window.m_pageView->readText();
    if (!text)
        return std::nullopt;
    return text->toStdU16String();
}

std::u16string WindowRunHost::pageTextAtLoad()
{
    return m_window.m_pageView->textAtLoad().toStdU16String();
}

bool WindowRunHost::holdsRequestedPage()
{
    return m_window.m_pageView->holdsRequestedDocument();
}

void WindowRunHost::showRunStatus(std::string_view text)
{
    m_window.m_trayIcon->setToolTip(fromUtf8(ApplicationTitle) + u'\n' + fromUtf8(text));
}

void WindowRunHost::alertUser(std::string_view text)
{
    // Nothing to do while the user can see the window; otherwise a tray balloon when the tray
    // works, and the platform's attention request in either case.
    if (m_window.isVisible() && !m_window.isMinimized())
        return;
    if (m_window.trayUsable())
        m_window.m_trayIcon->showMessage(fromUtf8(ApplicationTitle), fromUtf8(text), QSystemTrayIcon::Information);
    QApplication::alert(&m_window);
}

void WindowRunHost::saveProgress()
{
    m_window.writeProgressFile();
}

} // namespace kestrune
