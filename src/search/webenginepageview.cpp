#include "search/webenginepageview.h"

#include "search/pagelines.h"
#include "search/webpage.h"
#include "ui/sharedcontext.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <memory>

namespace kestrune {
namespace {

// The style sheets and pictures of the result pages come once a run, not once a page.
constexpr int MemoryCacheBytes = 16 << 20;

// The body's text, cut in the renderer so that no more than the run reads crosses over to the
// program, and never between the halves of a surrogate pair.
QString readScript()
{
    return QStringLiteral(R"((function (limit) {
    var body = document.body;
    if (!body)
        return '';
    var text = body.innerText;
    if (text.length <= limit)
        return text;
    var last = text.charCodeAt(limit - 1);
    return text.substring(0, last >= 0xD800 && last <= 0xDBFF ? limit - 1 : limit);
})(%1))")
        .arg(PageTextLimit);
}

} // namespace

QWebEngineProfile* WebEnginePageView::profile()
{
    static QWebEngineProfile* shared = [] {
        makeSharedContext(); // the web engine starts with its first profile
        auto* p = new QWebEngineProfile(QStringLiteral("kestrune"), QCoreApplication::instance());
        // A page that a person has answered once stays answered across restarts; nothing else of
        // the pages is kept on disk: no cache of every result page (what a disk cache of earlier
        // versions holds goes too), and (WebPage) no visited links. NoCache would do as well, but
        // Qt then clears the cache in the background and drops the first page loaded meanwhile.
        p->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
        p->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        p->setHttpCacheMaximumSize(MemoryCacheBytes);
        QDir(p->cachePath() + QStringLiteral("/Cache")).removeRecursively();
        p->clearAllVisitedLinks();
        QObject::connect(p, &QWebEngineProfile::downloadRequested, p,
            [](QWebEngineDownloadRequest* download) { download->cancel(); });
        return p;
    }();
    return shared;
}

WebEnginePageView::WebEnginePageView(QWidget* parent)
    : PageView(parent)
{
    // Until its first page the view is an empty white area: the web engine and its helper
    // processes start when a page is first asked for, not with the window.
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

WebEnginePageView::~WebEnginePageView()
{
    // The page must go before the profile it uses.
    if (m_view)
        delete m_view->page();
}

QWebEngineView* WebEnginePageView::view()
{
    if (m_view)
        return m_view;
    makeSharedContext();
    m_view = new QWebEngineView(this);
    m_view->setPage(new WebPage(profile(), m_view));
    // The engine opens a few boxes of its own over the view (a colour chooser, a question about
    // sharing the screen); they never reach the screen, and are closed at once, as if dismissed.
    m_view->installEventFilter(this);
    layout()->addWidget(m_view);
    connect(m_view->page(), &QWebEnginePage::loadingChanged, this, &WebEnginePageView::loadingChanged);
    connect(m_view->page(), &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        // The answer to the request has arrived once the view's document is at its place.
        if (samePlace(m_requested, url))
            m_committed = true;
    });
    return m_view;
}

bool WebEnginePageView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::ChildPolished) {
        if (auto* box = qobject_cast<QDialog*>(static_cast<QChildEvent*>(event)->child())) {
            box->setAttribute(Qt::WA_DontShowOnScreen);
            QTimer::singleShot(0, box, &QDialog::reject); // once its own event loop, if any, runs
        }
    }
    return PageView::eventFilter(watched, event);
}

void WebEnginePageView::navigate(const QString& url)
{
    beginNavigation();
    m_requested = QUrl(url, QUrl::StrictMode);
    m_committed = false;
    view()->load(m_requested);
}

bool WebEnginePageView::holdsRequestedDocument() const
{
    return m_committed;
}

void WebEnginePageView::loadingChanged(const QWebEngineLoadingInfo& info)
{
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
        return;

    LoadFacts facts;
    const auto domain = info.errorDomain();
    const bool failed = info.status() == QWebEngineLoadingInfo::LoadFailedStatus;
    const bool stopped = info.status() == QWebEngineLoadingInfo::LoadStoppedStatus;
    // Cut short by the next navigation (net::ERR_ABORTED, or a stop of another address than the
    // view's): it says nothing of the request.
    facts.aborted = (failed && info.errorCode() == -3) || (stopped && info.url() != m_view->page()->url());
    facts.networkError = failed && domain != QWebEngineLoadingInfo::NoErrorDomain
        && domain != QWebEngineLoadingInfo::HttpStatusCodeDomain;
    facts.samePlace = samePlace(m_requested, info.url());
    facts.httpStatus = domain == QWebEngineLoadingInfo::HttpStatusCodeDomain ? info.errorCode() : 0;
    const std::optional<PageLoad> result = classifyLoad(facts);
    if (!result)
        return;
    if (*result == PageLoad::Came) {
        m_committed = true;
        takeTextAtLoad();
    }
    emit loadEnded(*result, facts.httpStatus, serial());
}

void WebEnginePageView::takeTextAtLoad()
{
    // Asked now and answered whenever the renderer gets to it: a page whose script starts to spin
    // once loaded has already handed its text over.
    QWebEnginePage* page = m_view->page();
    if (page->renderProcessPid() <= 0)
        return;
    const quint64 navigation = serial();
    QPointer<WebEnginePageView> self(this);
    page->runJavaScript(readScript(), QWebEngineScript::ApplicationWorld, [self, navigation](const QVariant& result) {
        if (self && self->serial() == navigation)
            self->setTextAtLoad(withCrLf(result.toString()));
    });
}

std::optional<QString> WebEnginePageView::readBodyText()
{
    if (!m_view)
        return QString(); // nothing was ever loaded
    // A renderer that crashed or was ended holds no document; asking it would only wait.
    QWebEnginePage* page = m_view->page();
    if (page->renderProcessPid() <= 0)
        return std::nullopt;

    // The script runs in a world of its own, so that the page's scripts can neither fake nor hide
    // the text. The renderer answers asynchronously: wait for it, but not for ever, and take no
    // user input meanwhile.
    struct Answer {
        bool arrived = false;
        QString text;
        QEventLoop* loop = nullptr;
    };
    auto answer = std::make_shared<Answer>();
    QEventLoop loop;
    answer->loop = &loop;
    page->runJavaScript(readScript(), QWebEngineScript::ApplicationWorld, [answer](const QVariant& result) {
        answer->arrived = true;
        answer->text = result.toString();
        if (answer->loop)
            answer->loop->quit();
    });
    if (!answer->arrived) {
        QTimer::singleShot(ReadTimeoutMs, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    answer->loop = nullptr; // a late answer finds nobody waiting
    if (!answer->arrived) {
        endRenderer();
        return std::nullopt;
    }
    // A page that was stopped for its size would keep its renderer busy taking it down while the
    // next page waits: once read, it goes with its renderer.
    if (static_cast<WebPage*>(page)->rendererOverLoadLimit())
        endRenderer();
    return withCrLf(answer->text);
}

void WebEnginePageView::endRenderer()
{
    // A renderer that does not answer holds every later page of its site back too, since they
    // would load into the same process: end it, so that the next page starts a fresh one. The
    // next navigation must find it gone, or it goes to the dead process and is lost as well.
    auto* page = static_cast<WebPage*>(m_view->page());
    QEventLoop loop;
    connect(page, &QWebEnginePage::renderProcessTerminated, &loop, &QEventLoop::quit);
    QTimer::singleShot(EndRendererTimeoutMs, &loop, &QEventLoop::quit);
    if (page->endRenderer())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

bool samePlace(const QUrl& requested, const QUrl& url)
{
    if (requested == url)
        return true;
    const auto web = [](const QUrl& u) { return u.scheme() == u"http" || u.scheme() == u"https"; };
    const auto path = [](const QUrl& u) { return u.path().isEmpty() ? QStringLiteral("/") : u.path(); };
    return web(requested) && web(url) && requested.host().compare(url.host(), Qt::CaseInsensitive) == 0
        && requested.port() == url.port() && path(requested) == path(url);
}

QString withCrLf(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16);
    QChar previous;
    for (const QChar c : text) {
        if (c == u'\n' && previous != u'\r')
            out += u'\r';
        out += c;
        previous = c;
    }
    return out;
}

} // namespace kestrune
