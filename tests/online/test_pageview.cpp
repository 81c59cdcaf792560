// The page view on the real web engine.
#include "search/pagelines.h"
#include "search/webenginepageview.h"
#include "search/webpage.h"
#include "searchsimulator.h"
#include "ui/sharedcontext.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QApplication>
#include <QOpenGLContext>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <signal.h>

using namespace kestrune;
using namespace kestrune::test;

namespace {

bool load(WebEnginePageView& browser, const QString& html)
{
    QSignalSpy loaded(browser.view(), &QWebEngineView::loadFinished);
    browser.view()->setHtml(html);
    return loaded.wait(20000);
}

// Loads `url` and waits for it to have loaded. A load ended before may still report its end
// after this one has begun.
bool visit(WebEnginePageView& browser, const QString& url)
{
    QSignalSpy loaded(browser.view(), &QWebEngineView::loadFinished);
    browser.navigate(url);
    while (loaded.wait(20000)) {
        if (loaded.last().at(0).toBool() && browser.view()->url() == QUrl(url))
            return true;
    }
    return false;
}

TEST(WebEnginePageView, ReadsTheBodyTextInAWorldOfItsOwn)
{
    WebEnginePageView browser;
    browser.resize(400, 300);
    browser.show();
    QApplication::processEvents();
    EXPECT_FALSE(browser.engineStarted()) << "the web engine waits for the first page";
    EXPECT_EQ(browser.bodyText(), QString()) << "nothing loaded yet";
    EXPECT_FALSE(browser.engineStarted());

    // The page's own script tries to fake the text and to empty the body after a while.
    ASSERT_TRUE(load(browser,
        QStringLiteral("<html><body><p>联系电话：13800000001</p><div>second<br>third</div>"
                       "<script>Object.defineProperty(HTMLElement.prototype, 'innerText',"
                       " { get: function () { return 'fake'; } });</script></body></html>")));
    EXPECT_EQ(browser.bodyText(), QStringLiteral("联系电话：13800000001\r\n\r\nsecond\r\nthird"));

    ASSERT_TRUE(load(browser, QStringLiteral("<html><frameset><frame src='about:blank'></frameset></html>")));
    EXPECT_EQ(browser.bodyText(), QString());
}

// The OpenGL context that the web engine shares with the windows is made when the engine starts,
// not with the first window. Needs a platform with OpenGL (an X server or a Wayland compositor),
// and no web engine started before in the same process: run alone.
TEST(SharedContext, IsMadeWhenTheWebEngineStarts)
{
    if (QGuiApplication::platformName() != u"xcb" && QGuiApplication::platformName() != u"wayland")
        GTEST_SKIP() << "needs OpenGL: run on an X server or a Wayland compositor";
    QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    ASSERT_NE(shared, nullptr) << "in place before the application";
    WebEnginePageView browser;
    browser.show();
    QApplication::processEvents();
    ASSERT_FALSE(shared->isValid()) << "made before the web engine started";

    ASSERT_TRUE(load(browser, QStringLiteral("<p>13800000001</p>")));
    EXPECT_EQ(QOpenGLContext::globalShareContext(), shared);
    EXPECT_TRUE(shared->isValid());
    EXPECT_EQ(browser.bodyText(), QStringLiteral("13800000001"));
}

TEST(WebEnginePageView, TheRendererHandsOverNoMoreThanTheLimit)
{
    WebEnginePageView browser;
    browser.show();
    // The limit falls inside a character outside the BMP, which is left out whole.
    const QString body(qsizetype(PageTextLimit) - 1, u'x');
    ASSERT_TRUE(load(browser, QStringLiteral("<html><body>") + body + QStringLiteral("😀 and more</body></html>")));
    EXPECT_EQ(browser.bodyText(), body);
}

// A renderer that hangs or crashes costs its own page and no other.
TEST(WebEnginePageView, AHungOrCrashedRendererCostsOnePage)
{
    SearchSimulator engine;
    engine.addKeyword("hang", 1, 13800000100);
    engine.setFirstPageExtra("hang",
        "<script>addEventListener('load', function () { setTimeout(function () { for (;;) {} }, 100); });</script>");
    engine.addKeyword("next", 1, 13800000200);
    WebEnginePageView browser;
    browser.show();

    ASSERT_TRUE(visit(browser, engine.pageUrl("hang", 0)));
    QTest::qWait(300);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(browser.bodyText(), QString());
    EXPECT_LT(clock.elapsed(), WebEnginePageView::ReadTimeoutMs + WebEnginePageView::EndRendererTimeoutMs + 2000);
    ASSERT_TRUE(visit(browser, engine.pageUrl("next", 0)));
    EXPECT_TRUE(browser.bodyText().contains(QStringLiteral("13800000200")));

    // A renderer that has crashed is not waited for.
    QSignalSpy terminated(browser.view()->page(), &QWebEnginePage::renderProcessTerminated);
    ASSERT_EQ(::kill(pid_t(browser.view()->page()->renderProcessPid()), SIGKILL), 0);
    ASSERT_TRUE(terminated.wait(10000));
    clock.restart();
    EXPECT_EQ(browser.bodyText(), QString());
    EXPECT_LT(clock.elapsed(), 1000);
    ASSERT_TRUE(visit(browser, engine.pageUrl("hang", 10)));
    EXPECT_TRUE(browser.bodyText().contains(QStringLiteral("13800000102")));
}

// A page whose renderer grows past the first limit (made low here) stops loading, is read, and
// then goes with its renderer; past the second limit the renderer is ended at once. Either way
// the next page loads into a fresh renderer.
TEST(WebEnginePageView, APageThatTakesTooMuchMemoryIsStoppedOrEnded)
{
    SearchSimulator engine;
    engine.addKeyword("huge", 2, 13800000100);
    engine.setFirstPageExtra("huge", {}, 2 << 20);
    WebEnginePageView browser;
    browser.resize(800, 600);
    browser.show();
    auto* page = static_cast<WebPage*>(browser.view()->page());
    QSignalSpy terminated(page, &QWebEnginePage::renderProcessTerminated);

    page->setMemoryLimits(150 << 20, uint64_t(1) << 40);
    QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
    browser.navigate(engine.pageUrl("huge", 0));
    ASSERT_TRUE(loaded.wait(30000));
    const QString text = browser.bodyText();
    EXPECT_TRUE(text.contains(QStringLiteral("13800000100"))) << text.left(300).toStdString();
    EXPECT_FALSE(text.contains(QString::fromLatin1(SearchSimulator::lastNumber())));
    EXPECT_EQ(terminated.size(), 1) << "read, then ended";
    ASSERT_TRUE(visit(browser, engine.pageUrl("huge", 10)));
    EXPECT_TRUE(browser.bodyText().contains(QStringLiteral("13800000102")));

    page->setMemoryLimits(150 << 20, 200 << 20);
    browser.navigate(engine.pageUrl("huge", 0));
    ASSERT_TRUE(terminated.wait(30000));
    EXPECT_EQ(browser.bodyText(), QString());
    ASSERT_TRUE(visit(browser, engine.pageUrl("huge", 10)));
    EXPECT_TRUE(browser.bodyText().contains(QStringLiteral("13800000102")));
}

TEST(WebEnginePageView, TheProfileKeepsCookiesButNoDiskCacheAndNoVisitedLinks)
{
    SearchSimulator engine;
    WebEnginePageView browser;
    browser.show();
    QWebEngineProfile* profile = WebEnginePageView::profile();
    EXPECT_FALSE(profile->isOffTheRecord());
    EXPECT_EQ(profile->persistentCookiesPolicy(), QWebEngineProfile::ForcePersistentCookies);
    EXPECT_EQ(profile->httpCacheType(), QWebEngineProfile::MemoryHttpCache);
    const QString url = engine.pageUrl("k", 0);
    ASSERT_TRUE(visit(browser, url));
    EXPECT_FALSE(profile->visitedLinksContainsUrl(QUrl(url)));
    EXPECT_FALSE(QFileInfo::exists(profile->cachePath() + QStringLiteral("/Cache")));
}

TEST(WebEnginePageView, LineBreaksBecomeCrLf)
{
    const std::pair<QString, QString> table[] = {
        {QStringLiteral("a\nb"), QStringLiteral("a\r\nb")},
        {QStringLiteral("a\r\nb"), QStringLiteral("a\r\nb")},
        {QStringLiteral("\n\n"), QStringLiteral("\r\n\r\n")},
        {QStringLiteral("a\r"), QStringLiteral("a\r")},
        {QString(), QString()},
    };
    for (const auto& [text, crlf] : table)
        EXPECT_EQ(withCrLf(text), crlf) << text.toStdString();
}

} // namespace
