#include "search/webpage.h"

#include "search/renderprocess.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>

#include <signal.h>

namespace kestrune {
namespace {

// The engine asks the leave-page question through javaScriptConfirm, with this text of its own.
QString leavePageQuestion()
{
    return QCoreApplication::translate(
        "QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved.");
}

} // namespace

WebPage::WebPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
{
    QWebEngineSettings* s = settings();
    s->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    s->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
    s->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
    // The view has no place to show a page's icon, and the profile would note every page with one.
    s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    s->setAttribute(QWebEngineSettings::TouchIconsEnabled, false);

    // Every request is answered at once: one left open would hold the page's script waiting.
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
        [this](const QUrl& origin, Feature feature) { setFeaturePermission(origin, feature, PermissionDeniedByUser); });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
        [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
        [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
        [](QWebEngineFileSystemAccessRequest request) { request.reject(); });

    // The profile records every page shown as a visited link, on disk; the run's pages leave none.
    connect(this, &QWebEnginePage::loadFinished, this, [this] { this->profile()->clearAllVisitedLinks(); });

    // The renderer takes the page's text in long stretches in which no script of ours could look
    // at the document, so its memory is looked at from here.
    m_memoryWatch = new QTimer(this);
    m_memoryWatch->setInterval(MemoryWatchMs);
    connect(m_memoryWatch, &QTimer::timeout, this, &WebPage::watchMemory);
    m_memoryWatch->start();
}

void WebPage::setMemoryLimits(uint64_t load, uint64_t renderer)
{
    m_loadMemoryLimit = load;
    m_rendererMemoryLimit = renderer;
}

bool WebPage::rendererOverLoadLimit() const
{
    return residentBytes(renderProcessPid()) > m_loadMemoryLimit;
}

void WebPage::watchMemory()
{
    const uint64_t used = residentBytes(renderProcessPid());
    if (used > m_rendererMemoryLimit)
        endRenderer();
    else if (used > m_loadMemoryLimit && isLoading())
        triggerAction(Stop);
}

bool WebPage::endRenderer()
{
    const qint64 pid = renderProcessPid();
    return isOwnDescendant(pid) && ::kill(pid_t(pid), SIGKILL) == 0;
}

void WebPage::javaScriptAlert(const QUrl&, const QString&)
{
}

bool WebPage::javaScriptConfirm(const QUrl&, const QString& msg)
{
    // The leave-page question is answered "leave": a page never holds the next one back.
    return msg == leavePageQuestion();
}

bool WebPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*)
{
    return false;
}

void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&)
{
    // A page may write to its console as much as it likes; none of it reaches the program's log.
}

QWebEnginePage* WebPage::createWindow(WebWindowType)
{
    return nullptr;
}

QStringList WebPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&)
{
    return {};
}

} // namespace kestrune
