// Faults of the search engine and of the network, met by a run on the real web engine.
#include "app/mainwindow.h"
#include "boxwatch.h"
#include "eventloop.h"
#include "fakepageview.h"
#include "findchild.h"
#include "scripteddialogs.h"
#include "search/resultlistmodel.h"
#include "search/webenginepageview.h"
#include "searchsimulator.h"
#include "testsupport.h"
#include "ui/lenientspinbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

using namespace kestrune;
using namespace kestrune::test;

namespace {

using Fault = SearchSimulator::Fault;

constexpr int IntervalSeconds = 1;
// Short waits, so that every fault is over in a few seconds.
constexpr RunWaits Waits {.slowPageMs = 3000, .retryCapMs = 3000};
// Each run has three keywords of two pages; the faults are on the middle one.
const QByteArray Words[] = {"k1", "k2", "k3"};
constexpr int PagesPerWord = 2;

qint64 firstNumber(int keyword)
{
    return 13800000100 + 100 * qint64(keyword);
}

QByteArray target(const QByteArray& word, int pn)
{
    return "/baidu?lm=0&si=&rn=10&ie=gb2312&ct=0&word=" + word + "&pn=" + QByteArray::number(pn) + "&cl=3";
}

// Every page of the run, in the order it should read them.
QList<QByteArray> plan()
{
    QList<QByteArray> pages;
    for (const QByteArray& word : Words) {
        for (int page = 0; page < PagesPerWord; ++page)
            pages.append(target(word, 10 * page));
    }
    return pages;
}

// The engine's log: every request for a result page and how it was answered.
std::string engineLog(const SearchSimulator& engine)
{
    std::string log;
    for (qsizetype i = 0; i < engine.requests().size(); ++i)
        log += "\n  " + engine.answers().value(i).toStdString() + " " + engine.requests()[i].toStdString();
    for (const QByteArray& other : engine.otherRequests())
        log += "\n  other " + other.toStdString();
    return log;
}

// Whether the engine was asked for the pages of the plan in order, each page asked for again
// until its answer came, and none before the one ahead of it had come. An empty string when so;
// else what went wrong.
std::string orderFault(const SearchSimulator& engine)
{
    const QList<QByteArray> pages = plan();
    const auto came = [](const QByteArray& answer) { return answer == "page" || answer == "slow" || answer == "spin"; };
    qsizetype at = 0;
    bool current = false; // whether pages[at] has come
    for (qsizetype i = 0; i < engine.requests().size(); ++i) {
        const QByteArray& request = engine.requests()[i];
        if (request == pages[at]) {
            current = current || came(engine.answers()[i]);
        } else if (at + 1 < pages.size() && request == pages[at + 1] && current) {
            ++at;
            current = came(engine.answers()[i]);
        } else {
            return "request " + std::to_string(i) + " out of order: " + request.toStdString();
        }
    }
    if (at + 1 != pages.size() || !current)
        return "the plan was not done: stopped at " + pages[at].toStdString();
    return {};
}

// A run against the engine on the main window, its keyword file imported and the run started.
struct WindowRun {
    explicit WindowRun(SearchSimulator& engine)
    {
        std::string keywords;
        for (int k = 0; k < std::ssize(Words); ++k) {
            engine.addKeyword(Words[k], PagesPerWord, firstNumber(k));
            keywords += Words[k].toStdString() + "\r\n";
        }
        ::setenv("KESTRUNE_SEARCH_HOST", engine.hostAndPort().constData(), 1);
        writeFile(dir / "keywords.txt", keywords);

        MainWindow::Options options;
        options.progressFile = dir / "kestrune.ini";
        options.localAddress = [] { return std::string(OnlineAddress); };
        options.runWaits = Waits;
        form = std::make_unique<MainWindow>(options);
        form->resize(800, 600);
        form->show();
        child<LenientSpinBox>(*form, "intervalBox")->setValue(IntervalSeconds);
        child<QCheckBox>(*form, "dedupeBox")->setChecked(true);
        boxes = std::make_unique<BoxWatch>(*form);

        dialogs.answerFile(QString::fromStdString((dir / "keywords.txt").string()));
        child<QToolButton>(*form, "importButton")->click();
        dialogs.answerText(QStringLiteral("0"));
        child<QToolButton>(*form, "startButton")->click();
        // The first page's own long wait is for a connection that is slow to come up; here the
        // interval does.
        child<QTimer>(*form, "pageTimer")->start(IntervalSeconds * 1000);
    }
    ~WindowRun() { ::unsetenv("KESTRUNE_SEARCH_HOST"); }

    bool finished() const { return form->panelText(6) == QStringLiteral("搜索已经结束!"); }
    QWebEngineView* view() const { return static_cast<WebEnginePageView*>(child<PageView>(*form, "pageView"))->view(); }

    TempDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> form;
    std::unique_ptr<BoxWatch> boxes;
};

struct FaultRow {
    const char* name;
    int pn; // the page of the middle keyword that has the fault
    Fault fault;
    // When the test, as the person at the screen, clicks the verification page's link back.
    enum class Person {
        Away,
        Seen, // as soon as the view shows the page
        Asked, // once the run says that it waits for the verification
    } person
        = Person::Away;
};

const FaultRow kFaults[] = {
    {"connection reset twice", 0, {Fault::Kind::Reset, 2}},
    {"engine down for 3 s", 10, {Fault::Kind::Down, 1, 3000}},
    {"503 twice", 0, {Fault::Kind::Unavailable, 2}},
    {"429 twice", 10, {Fault::Kind::TooManyRequests, 2}},
    {"verification answered once asked", 10, {Fault::Kind::Verify, 1}, FaultRow::Person::Asked},
    // The view is back on the requested page before the tick: that page is read at the tick.
    {"verification answered before the tick", 10, {Fault::Kind::Verify, 1}, FaultRow::Person::Seen},
    // The page links come after the tick and before the slow page's wait runs out: the page is
    // read whole.
    {"slow within the wait", 0, {Fault::Kind::Slow, 1, 2000}},
    // The rest comes after the wait: the page is read as far as it came, its numbers included.
    {"slow past the wait", 10, {Fault::Kind::Slow, 1, 6000}},
    {"spins once loaded", 0, {Fault::Kind::Spin, 1}},
};

void runThrough(const FaultRow& row)
{
    SearchSimulator engine;
    engine.setFault(Words[1], row.pn, row.fault);
    WindowRun run(engine);

    QElapsedTimer sinceClick;
    const auto personAnswers = [&] {
        // A click can come before the page takes input: it is repeated while the page stays.
        QWebEngineView* view = run.view();
        const bool asked = run.form->panelText(6).contains(QStringLiteral("要求验证"));
        if (row.person == FaultRow::Person::Away || (row.person == FaultRow::Person::Asked && !asked)
            || view->url().path() != QStringLiteral("/verify") || !view->focusProxy()
            || (sinceClick.isValid() && !sinceClick.hasExpired(200)))
            return;
        QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, QPoint(100, 100));
        sinceClick.start();
    };
    ASSERT_TRUE(runEventLoopUntil(
        [&] {
            personAnswers();
            return run.finished();
        },
        45000))
        << run.form->panelText(6).toStdString() << engineLog(engine);

    EXPECT_EQ(orderFault(engine), "") << engineLog(engine);
    EXPECT_EQ(engine.answers().size() - engine.answers().count("page"), row.fault.times)
        << "the fault was met as often as it was set" << engineLog(engine);
    const QStringList numbers = listed(*run.form);
    for (int k = 0; k < std::ssize(Words); ++k) {
        for (qint64 n = 0; n < 2 * PagesPerWord; ++n)
            EXPECT_TRUE(numbers.contains(QString::number(firstNumber(k) + n))) << firstNumber(k) + n;
    }
    EXPECT_TRUE(numbers.contains(QString::fromLatin1(SearchSimulator::sharedNumber())));
    EXPECT_EQ(run.boxes->take(), QStringList());
    EXPECT_EQ(run.dialogs.pending(), 0u);
    EXPECT_EQ(run.dialogs.seen().size(), 2u) << "the file dialog and the start prompt, nothing else";
}

// A run meets each fault on one page and goes on with that page once it comes: no page is lost
// or read out of turn, and nothing asks the user anything.
TEST(PageFaults, TheRunKeepsItsPlaceThroughEachFault)
{
    const HangAlarm alarm(295);
    for (const FaultRow& row : kFaults) {
        SCOPED_TRACE(row.name);
        runThrough(row);
    }
}

// Stopped while it waits to ask again for a page that does not come, the run ends at once and
// keeps that page's keyword for a resumed run.
TEST(PageFaults, AStopDuringARetryWaitEndsTheRunAndKeepsTheKeyword)
{
    const HangAlarm alarm(60);
    SearchSimulator engine;
    engine.setFault(Words[1], 0, {Fault::Kind::Reset, 1000});
    WindowRun run(engine);

    ASSERT_TRUE(runEventLoopUntil(
        [&] { return run.form->panelText(6).contains(QStringLiteral("秒后重试")) || run.finished(); }, 30000))
        << run.form->panelText(6).toStdString() << engineLog(engine);
    ASSERT_FALSE(run.finished()) << engineLog(engine);
    const qsizetype requested = engine.requests().size();
    child<QToolButton>(*run.form, "stopButton")->click();
    EXPECT_TRUE(run.finished()) << run.form->panelText(6).toStdString();
    EXPECT_EQ(readFile(run.dir / "kestrune.ini"), (run.dir / "keywords.txt").string() + "\r\n1\r\nqcyes\r\n1\r\n");

    // Past the retry wait and the interval, nothing more is asked for.
    QEventLoop loop;
    QTimer::singleShot(3 * Waits.retryCapMs / 2, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(engine.requests().size(), requested) << engineLog(engine);
    EXPECT_EQ(engine.requests().last(), target(Words[1], 0));
    EXPECT_TRUE(run.finished());
    EXPECT_EQ(run.dialogs.pending(), 0u);
    EXPECT_EQ(run.boxes->take(), QStringList());
}

} // namespace
