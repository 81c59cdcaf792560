// The program on the real web engine against a stand-in for the search engine.
#include "app/mainwindow.h"
#include "base/codepage.h"
#include "boxwatch.h"
#include "eventloop.h"
#include "fakepageview.h"
#include "findchild.h"
#include "openedurls.h"
#include "scripteddialogs.h"
#include "search/pagelines.h"
#include "search/resultlistmodel.h"
#include "search/webenginepageview.h"
#include "searchsimulator.h"
#include "testsupport.h"
#include "ui/lenientspinbox.h"
#include "ui/qtstrings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <functional>
#include <utility>

using namespace kestrune;
using namespace kestrune::test;

namespace {

// Imports two keywords, runs them to the end against the simulator, then starts a second run and
// stops it while its first page is awaited, checking requests, listed numbers, panels and the
// progress file after each run.
TEST(EndToEnd, ImportRunStopAndResumeAgainstTheSearchEngine)
{
    SearchSimulator engine;
    const QByteArray chinese = "%CA%D6%BB%FA%BA%C5%C2%EB"; // 手机号码
    // Three pages for this keyword, so the run asks for pn=0, 10 and 20 before moving on.
    engine.addKeyword(chinese, 3, 13800000100);
    // The URL-encoded form of the second keyword line, "Q&A 1": the ampersand becomes %26 and the
    // space becomes a plus sign.
    engine.addKeyword("Q%26A+1", 1, 15000000200);
    ::setenv("KESTRUNE_SEARCH_HOST", engine.hostAndPort().constData(), 1);

    TempDir dir;
    // Written in the CP936 code page with CRLF line ends, the form the import reads.
    writeFile(dir / "keywords.txt", utf8ToCp936("手机号码\r\nQ&A 1\r\n"));
    ScriptedDialogs dialogs;
    MainWindow::Options options;
    options.progressFile = dir / "kestrune.ini";
    // The window is given a fixed local address instead of looking one up.
    options.localAddress = [] { return std::string(OnlineAddress); };
    MainWindow form(options);
    form.show();
    child<LenientSpinBox>(form, "intervalBox")->setValue(1);
    child<QCheckBox>(form, "dedupeBox")->setChecked(true);

    // The answer is queued before the click, so the file dialog that the import opens is answered
    // at once.
    dialogs.answerFile(QString::fromStdString((dir / "keywords.txt").string()));
    child<QToolButton>(form, "importButton")->click();
    // Panel 1 reads 2 here, one for each imported keyword line.
    EXPECT_EQ(form.panelText(1), QStringLiteral("2"));

    // Queued for the prompt that the start button opens.
    dialogs.answerText(QStringLiteral("0"));
    child<QToolButton>(form, "startButton")->click();
    // Used again by the stopped run below, which ends on the same panel text.
    const auto finished = [&] { return form.panelText(6) == QStringLiteral("搜索已经结束!"); };
    // The whole first run must finish within 40 seconds; on failure the panel text is printed.
    ASSERT_TRUE(runEventLoopUntil(finished, 40000)) << form.panelText(6).toStdString();

    // Every result request shares this prefix; only the keyword and pn vary.
    const QByteArray base = "/baidu?lm=0&si=&rn=10&ie=gb2312&ct=0&word=";
    // Three pages for the first keyword, with pn stepping by 10, then the single page of the
    // second, in that order.
    EXPECT_EQ(engine.requests(),
        (QList<QByteArray> {base + chinese + "&pn=0&cl=3", base + chinese + "&pn=10&cl=3",
            base + chinese + "&pn=20&cl=3", base + "Q%26A+1&pn=0&cl=3"}));
    // Nine numbers: 13800000100 to 105 from the first keyword's three pages, 15000000200 and 201
    // from the second's one, and 13900000000 listed once with deduping on.
    EXPECT_EQ(listed(form),
        (QStringList {QStringLiteral("13800000100"), QStringLiteral("13800000101"), QStringLiteral("13900000000"),
            QStringLiteral("13800000102"), QStringLiteral("13800000103"), QStringLiteral("13800000104"),
            QStringLiteral("13800000105"), QStringLiteral("15000000200"), QStringLiteral("15000000201")}));
    EXPECT_EQ(form.panelText(1), QStringLiteral("2"));
    EXPECT_EQ(form.panelText(3), QStringLiteral("2"));
    // Panel 5 matches the nine listed numbers.
    EXPECT_EQ(form.panelText(5), QStringLiteral("9"));
    // After a run that ends on its own, the second field of the progress file is 1.
    EXPECT_EQ(readFile(dir / "kestrune.ini"), (dir / "keywords.txt").string() + "\r\n1\r\nqcyes\r\n1\r\n");

    // A second run, stopped while its first page is awaited: that page is still read.
    dialogs.answerText(QStringLiteral("0"));
    child<QToolButton>(form, "startButton")->click();
    // The start prompt recorded for this second run carries the value 2.
    EXPECT_EQ(dialogs.seen().back().value, QStringLiteral("2"));
    // The fifth request is the first page of the second run; the stop comes while it is awaited.
    ASSERT_TRUE(runEventLoopUntil([&] { return engine.requests().size() == 5; }, 10000));
    child<QToolButton>(form, "stopButton")->click();
    // The stop shows its own text at once; the run reaches the finished text only later.
    EXPECT_EQ(form.panelText(6), QStringLiteral("终止搜索..."));
    ASSERT_TRUE(runEventLoopUntil(finished, 20000)) << form.panelText(6).toStdString();
    // No request follows the stop.
    EXPECT_EQ(engine.requests().size(), 5);
    // The list now holds just the three numbers of that one page: 13800000100, 101 and
    // 13900000000.
    EXPECT_EQ(listed(form).size(), 3);
    EXPECT_EQ(form.panelText(5), QStringLiteral("3"));
    // After the stop, the progress file's second field is 0 where the finished run wrote 1.
    EXPECT_EQ(readFile(dir / "kestrune.ini"), (dir / "keywords.txt").string() + "\r\n0\r\nqcyes\r\n1\r\n");
    // Every queued dialog answer was used.
    EXPECT_EQ(dialogs.pending(), 0u);
    ::unsetenv("KESTRUNE_SEARCH_HOST");
}

// Pages as an unfriendly server might send them. Each is a keyword's first page, holding its two
// numbers and the line of page links before the hostile part; the keyword's second page is an
// ordinary one.
struct HostilePage {
    // Both the keyword and the key under which the engine stores this page's extra HTML.
    const char* word;
    // Added to the keyword's first page; for Click rows the test appends a listener that marks
    // clicks.
    const char* html;
    // Passed with the HTML to the engine; the huge row uses 2 << 20, which is 2097152.
    qint64 padding;
    // What the test does to the page before its tick: a person's click, a crash.
    enum class Then { Wait, Click, KillRenderer } then;
    bool readable; // its own numbers are read
    const char* shows; // a text that the read page holds, or nullptr
};

// The rows run in this order, one keyword each, and the test below walks them again in the same
// order.
const HostilePage kHostilePages[] = {
    {"alert",
        "<script>for (var i = 0; i < 20; ++i) alert('a' + i);"
        " setInterval(function () { alert('again'); }, 10);</script>",
        0, HostilePage::Then::Wait, true, nullptr},
    {"confirm",
        "<p id='out'></p><script>var first = [confirm('c'), prompt('p', 'x')];"
        " for (var i = 0; i < 20; ++i) { confirm('c' + i); prompt('p' + i, 'x'); }"
        " document.getElementById('out').textContent = 'answers ' + first.map(String).join(' ');"
        " setInterval(function () { confirm('again'); prompt('again'); }, 10);</script>",
        0, HostilePage::Then::Wait, true, "answers false null"},
    {"leave",
        "<div style='height: 2000px'>stay</div><script>addEventListener('beforeunload',"
        " function (e) { e.preventDefault(); e.returnValue = 'stay'; return 'stay'; });</script>",
        0, HostilePage::Then::Click, true, nullptr},
    {"scheme",
        "<a href='kestrune-test://launch/1' style='position: fixed; left: 0; top: 0; width: 100%;"
        " height: 100%'>launch</a>",
        0, HostilePage::Then::Click, true, nullptr},
    {"popup",
        "<a href='/popup-link' target='_blank' style='position: fixed; left: 0; top: 0; width: 100%;"
        " height: 100%'>more</a><script>window.open('/popup-load');"
        " document.addEventListener('click', function () { window.open('/popup-click'); });</script>",
        0, HostilePage::Then::Click, true, nullptr},
    {"requests",
        "<p id='out'></p><div style='height: 2000px'></div><script>"
        "var results = {};"
        "function done(name, granted) {"
        "  results[name] = granted ? 'GRANTED' : 'refused';"
        "  var names = Object.keys(results).sort();"
        "  document.getElementById('out').textContent = names.map(function (n)"
        "    { return n + ' ' + results[n]; }).join(', ');"
        "}"
        "function ask(name, promise) {"
        "  promise.then(function () { done(name, true); }, function () { done(name, false); });"
        "}"
        "document.addEventListener('click', function (event) {"
        "  if (!event.isTrusted) return;" // the clicks of the page's own below come here too
        "  Notification.requestPermission().then(function (p) { done('notification', p == 'granted'); });"
        "  navigator.geolocation.getCurrentPosition(function () { done('geolocation', true); },"
        "    function () { done('geolocation', false); });"
        "  ask('media', navigator.mediaDevices.getUserMedia({audio: true, video: true}));"
        "  ask('screen', navigator.mediaDevices.getDisplayMedia({video: true}));"
        "  ask('fullscreen', document.documentElement.requestFullscreen());"
        "  ask('clipboard', navigator.clipboard.readText());"
        "  var colour = document.createElement('input'); colour.type = 'color';"
        "  document.body.appendChild(colour); colour.click();"
        "  var file = document.createElement('input'); file.type = 'file';"
        "  document.body.appendChild(file); file.click();"
        "  var a = document.createElement('a'); a.href = '/download'; a.download = 'a.bin'; a.click();"
        "});</script>",
        0, HostilePage::Then::Click, true,
        "clipboard refused, fullscreen refused, geolocation refused, media refused, notification refused,"
        " screen refused"},
    {"killed", "", 0, HostilePage::Then::KillRenderer, false, nullptr},
    {"huge", "", 2 << 20, HostilePage::Then::Wait, true, nullptr},
};

// A run through hostile pages on the real engine: every page is read where it can be, the next
// page always comes, and nothing opens a box, another window or an outside program.
TEST(EndToEnd, NoPageHoldsTheRunOrReachesOutsideTheView)
{
    // Every row gets two pages, so a readable row costs two ticks and an unreadable one a single
    // tick.
    SearchSimulator engine;
    std::string keywords;
    // Each keyword's numbers start 100 above the one before, so the second loop can recompute
    // them.
    qint64 first = 13800001000;
    for (const HostilePage& page : kHostilePages) {
        engine.addKeyword(page.word, 2, first);
        QByteArray html = page.html;
        // A capture-phase listener sets the title, which lets the test see that a click reached
        // the page before any handler of the page's own.
        if (page.then == HostilePage::Then::Click)
            html += "<script>addEventListener('click', function () { document.title = 'clicked'; }, true);</script>";
        engine.setFirstPageExtra(page.word, html, page.padding);
        keywords += std::string(page.word) + "\r\n";
        first += 100;
    }
    ::setenv("KESTRUNE_SEARCH_HOST", engine.hostAndPort().constData(), 1);
    // Records any attempt to open these schemes outside the view; take() must stay empty after
    // every row.
    OpenedUrls opened(
        {QStringLiteral("kestrune-test"), QStringLiteral("mailto"), QStringLiteral("http"), QStringLiteral("https")});
    // Each download request is logged with its state when requested; only the requests row starts
    // one.
    QList<QWebEngineDownloadRequest::DownloadState> downloads;
    const auto download = QObject::connect(WebEnginePageView::profile(), &QWebEngineProfile::downloadRequested,
        [&](QWebEngineDownloadRequest* request) { downloads.append(request->state()); });

    TempDir dir;
    writeFile(dir / "keywords.txt", keywords);
    ScriptedDialogs dialogs;
    MainWindow::Options options;
    options.progressFile = dir / "kestrune.ini";
    options.localAddress = [] { return std::string(OnlineAddress); };
    MainWindow form(options);
    form.resize(800, 600);
    form.show();
    child<LenientSpinBox>(form, "intervalBox")->setValue(1000); // the test ends each wait itself
    // The cast holds because the window's page view here is the web engine one.
    QWebEngineView* view = static_cast<WebEnginePageView*>(child<PageView>(form, "pageView"))->view();
    // Catches any message box the window shows; checked empty after each row.
    BoxWatch boxes(form);

    dialogs.answerFile(QString::fromStdString((dir / "keywords.txt").string()));
    child<QToolButton>(form, "importButton")->click();
    // Made before the start click so the first page's loadFinished is not missed.
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    dialogs.answerText(QStringLiteral("0"));
    child<QToolButton>(form, "startButton")->click();

    first = 13800001000;
    // The number is reset to line up with the values given to the engine above.
    for (const HostilePage& page : kHostilePages) {
        // The wait's result is not checked; the request check on the next line tells whether this
        // row's first page came.
        loaded.wait(20000);
        ASSERT_TRUE(engine.requests().last().contains("word=" + QByteArray(page.word) + "&pn=0"))
            << page.word << ": " << engine.requests().last().toStdString();
        switch (page.then) {
        case HostilePage::Then::Wait:
            break;
        case HostilePage::Then::Click:
            // A click can come before the view takes input; the page notes the one it sees.
            for (int i = 0; i < 20 && view->title() != QStringLiteral("clicked"); ++i) {
                QSignalSpy title(view, &QWebEngineView::titleChanged);
                // The point lies inside the full-size fixed links of the scheme and popup pages.
                QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, QPoint(100, 100));
                title.wait(250);
            }
            EXPECT_EQ(view->title(), QStringLiteral("clicked")) << page.word;
            // What the click asked for is answered before the page is read.
            for (int i = 0; i < 50 && page.shows; ++i) {
                if (child<PageView>(form, "pageView")->bodyText().contains(QString::fromUtf8(page.shows)))
                    break;
                runEventLoop(100);
            }
            break;
        case HostilePage::Then::KillRenderer: {
            // The spy is made before the kill so the termination signal is not missed.
            QSignalSpy terminated(view->page(), &QWebEnginePage::renderProcessTerminated);
            ::kill(pid_t(view->page()->renderProcessPid()), SIGKILL);
            EXPECT_TRUE(terminated.wait(10000)) << page.word;
            break;
        }
        }
        // Cleared before the tick so the next wait sees only the load that the tick sets off.
        loaded.clear();
        form.pageTimerFired(); // the first page is read, the second requested
        QString read;
        // Page lines are CP936 bytes, decoded one by one and joined with newlines.
        for (const std::string& line : form.run().pageLines)
            read += fromCp936Bytes(line) + u'\n';
        // The huge row in particular must still be cut to PageTextLimit characters.
        EXPECT_LE(read.size(), qsizetype(PageTextLimit)) << page.word;
        if (page.shows) {
            EXPECT_TRUE(read.contains(QString::fromUtf8(page.shows))) << page.word << ": " << read.toStdString();
        }
        // The page's first number is listed exactly when the row says it is readable; the killed
        // renderer yields none.
        EXPECT_EQ(listed(form).contains(QString::number(first)), page.readable) << page.word;
        // No row's page may ever yield the engine's last number.
        EXPECT_FALSE(listed(form).contains(QString::fromLatin1(SearchSimulator::lastNumber()))) << page.word;
        if (page.readable) {
            // Its line of page links was read: the keyword's second page comes next.
            loaded.wait(20000);
            ASSERT_TRUE(engine.requests().last().contains("word=" + QByteArray(page.word) + "&pn=10"))
                << page.word << ": " << engine.requests().last().toStdString();
            loaded.clear();
            form.pageTimerFired(); // the second page is read, the next keyword requested
            // The second page holds first + 2 and first + 3, just as the first page holds first
            // and first + 1.
            EXPECT_TRUE(listed(form).contains(QString::number(first + 3))) << page.word << ": the next page is read";
        }
        EXPECT_EQ(boxes.take(), QStringList()) << page.word;
        EXPECT_EQ(opened.take(), QStringList()) << page.word;
        first += 100;
    }
    EXPECT_EQ(form.panelText(6), QStringLiteral("搜索已经结束!"));
    // Neither the load-time, click-time nor link popup reached the engine.
    for (const QByteArray& request : engine.otherRequests())
        EXPECT_FALSE(request.startsWith("/popup")) << request.toStdString();
    // Exactly one download was asked for, and it was cancelled.
    EXPECT_EQ(downloads, QList {QWebEngineDownloadRequest::DownloadCancelled});
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_EQ(dialogs.seen().size(), 2u) << "the file dialog and the start prompt, nothing else";
    // The profile comes from a static call, so the connection is cut before the captured list goes
    // out of scope.
    QObject::disconnect(download);
    ::unsetenv("KESTRUNE_SEARCH_HOST");
}

} // namespace
