// The page view on the real web engine.
#include "search/webbrowser.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

using namespace kestrune;

namespace {

bool load(WebBrowser& browser, const QString& html)
{
    // The spy exists before setHtml, so a loadFinished that arrives quickly is still caught; the
    // function returns whether one came within 20 s.
    QSignalSpy loaded(browser.view(), &QWebEngineView::loadFinished);
    browser.view()->setHtml(html);
    return loaded.wait(20000);
}

TEST(WebBrowser, ReadsTheBodyTextInAWorldOfItsOwn)
{
    WebBrowser browser;
    browser.resize(400, 300);
    browser.show();
    EXPECT_EQ(browser.bodyText(), QString()) << "nothing loaded yet";

    // The page's own script tries to fake the text and to empty the body after a while.
    ASSERT_TRUE(load(browser,
        QStringLiteral("<html><body><p>联系电话：13800000001</p><div>second<br>third</div>"
                       "<script>Object.defineProperty(HTMLElement.prototype, 'innerText',"
                       " { get: function () { return 'fake'; } });</script></body></html>")));
    // The expected text is the real text, not 'fake', so the page script's innerText override does
    // not reach the read. Blocks are separated by an empty line and every break becomes CRLF.
    EXPECT_EQ(browser.bodyText(), QStringLiteral("联系电话：13800000001\r\n\r\nsecond\r\nthird"));

    // A frameset page has no body, so its text is empty.
    ASSERT_TRUE(load(browser, QStringLiteral("<html><frameset><frame src='about:blank'></frameset></html>")));
    EXPECT_EQ(browser.bodyText(), QString());
}

TEST(WebBrowser, ARendererThatDoesNotAnswerCountsAsAnEmptyPage)
{
    WebBrowser browser;
    browser.show();
    ASSERT_TRUE(load(browser,
        QStringLiteral("<html><body>busy<script>setTimeout(function () { for (;;) {} }, 100);"
                       "</script></body></html>")));
    // The 300 ms wait lets the loop that starts at 100 ms take hold of the renderer before the
    // read.
    QTest::qWait(300);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(browser.bodyText(), QString());
    // The read gives up after ReadTimeoutMs; 3000 ms is slack for the engine.
    EXPECT_LT(clock.elapsed(), WebBrowser::ReadTimeoutMs + 3000);
}

TEST(WebBrowser, LineBreaksBecomeCrLf)
{
    const std::pair<QString, QString> table[] = {
        {QStringLiteral("a\nb"), QStringLiteral("a\r\nb")},
        {QStringLiteral("a\r\nb"), QStringLiteral("a\r\nb")},
        {QStringLiteral("\n\n"), QStringLiteral("\r\n\r\n")},
        {QStringLiteral("a\r"), QStringLiteral("a\r")},
        {QString(), QString()},
    };
    // A lone LF becomes CRLF, an existing CRLF is kept as it is rather than becoming CR CR LF, a
    // lone CR stays, and a null string stays null.
    for (const auto& [text, crlf] : table)
        EXPECT_EQ(withCrLf(text), crlf) << text.toStdString();
}

} // namespace
