#include "search/webbrowser.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <memory>

namespace kestrune {

QWebEngineProfile* WebBrowser::profile()
{
    static QWebEngineProfile* shared = [] {
        auto* p = new QWebEngineProfile(QStringLiteral("kestrune"), QCoreApplication::instance());
        p->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
        return p;
    }();
    return shared;
}

WebBrowser::WebBrowser(QWidget* parent)
    : WebView(parent)
    , m_view(new QWebEngineView(this))
{
    m_view->setPage(new QWebEnginePage(profile(), m_view));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

WebBrowser::~WebBrowser()
{
    // The page must go before the profile it uses.
    delete m_view->page();
}

void WebBrowser::navigate(const QString& url)
{
    m_view->load(QUrl(url, QUrl::StrictMode));
}

QString WebBrowser::bodyText()
{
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
    m_view->page()->runJavaScript(
        QStringLiteral("(function () { var b = document.body; return b ? b.innerText : ''; })()"),
        QWebEngineScript::ApplicationWorld, [answer](const QVariant& result) {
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
    return answer->arrived ? withCrLf(answer->text) : QString();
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
