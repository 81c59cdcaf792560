// Runs through the main window with a page view that needs no web engine.
#include "app/mainwindow.h"
#include "base/codepage.h"
#include "fakepageview.h"
#include "findchild.h"
#include "scripteddialogs.h"
#include "search/resultlistmodel.h"
#include "testsupport.h"
#include "ui/lenientspinbox.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kestrune;
using namespace kestrune::test;

namespace {

// Each test gets a fresh main window built on a temporary folder, with a fake page view standing
// in for the web engine; `view` points into `form`, so it is valid only while `form` lives.
class RunWindow : public testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<MainWindow>(fakeViewOptions(dir.path()));
        view = fakeView(*form);
        form->show();
    }
    // Writes `bytes` to a file in the temporary folder, queues that file's path as the answer to
    // the file dialog, then clicks import. The answer must be queued before the click, because the
    // click is what asks for the file.
    void import(const std::string& bytes, const char* name = "keywords.txt")
    {
        writeFile(dir / name, bytes);
        dialogs.answerFile(QString::fromStdString((dir / name).string()));
        child<QToolButton>(*form, "importButton")->click();
    }
    // Queues `entry` as the answer to the text box that the start button opens. The first test
    // shows this box's caption and prompt, and that `entry` comes back as its value.
    void start(const char* entry)
    {
        dialogs.answerText(QString::fromLatin1(entry));
        child<QToolButton>(*form, "startButton")->click();
    }
    // The enabled state of start, stop and import, in that order. While a run is under way this is
    // (false, true, false); once it has ended or been stopped it is (true, false, true).
    std::tuple<bool, bool, bool> commands() const
    {
        return {child<QToolButton>(*form, "startButton")->isEnabled(),
            child<QToolButton>(*form, "stopButton")->isEnabled(),
            child<QToolButton>(*form, "importButton")->isEnabled()};
    }
    // Builds page text with CRLF line ends. With `links` it adds a pager line, which the window
    // takes as a sign of a next page: after a page with links the next request moves pn from 0 to
    // 10 for the same keyword. Without it, the run moves on to the next keyword.
    static QString page(const char* numbers, bool links)
    {
        QString text = QStringLiteral("百度一下\r\n联系电话：") + QString::fromLatin1(numbers) + QStringLiteral("\r\n");
        if (links)
            text += QStringLiteral("1 [2] [3] [下一页]\r\n");
        return text;
    }

    TempDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> form;
    FakePageView* view = nullptr;
};

TEST_F(RunWindow, RunThroughTheWindow)
{
    import("k0\r\nk1\r\n");
    child<LenientSpinBox>(*form, "intervalBox")->setValue(2);

    start("0");
    EXPECT_EQ(dialogs.seen().back().caption, QStringLiteral("搜索参数设置"));
    EXPECT_EQ(dialogs.seen().back().text, QStringLiteral("请输入关键字搜索断点位置        "));
    EXPECT_EQ(dialogs.seen().back().value, QStringLiteral("0"));
    EXPECT_EQ(commands(), std::make_tuple(false, true, false));
    EXPECT_TRUE(child<QTimer>(*form, "pageTimer")->isActive());
    EXPECT_EQ(child<QTimer>(*form, "pageTimer")->interval(), 10000);
    ASSERT_EQ(view->urls.size(), 1);
    EXPECT_TRUE(view->urls[0].endsWith(QStringLiteral("/baidu?lm=0&si=&rn=10&ie=gb2312&ct=0&word=k0&pn=0&cl=3")));
    EXPECT_EQ(form->panelText(3), QStringLiteral("1"));
    EXPECT_EQ(form->panelText(5), QStringLiteral("0"));
    EXPECT_EQ(form->panelText(6), QStringLiteral("启动搜索请稍候..."));

    // Let the window's own timer end the wait.
    view->text = page("13800000001", true);
    // Shortening the interval lets the window's own timer fire instead of the test calling
    // pageTimerFired.
    child<QTimer>(*form, "pageTimer")->setInterval(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->urls.size() == 2; }, 5000));
    ASSERT_EQ(view->urls.size(), 2);
    EXPECT_TRUE(view->urls[1].endsWith(QStringLiteral("word=k0&pn=10&cl=3")));
    // The first request waits 10000 ms. Later pages wait intervalBox seconds times 1000, so the
    // value 2 set above gives 2000.
    EXPECT_EQ(child<QTimer>(*form, "pageTimer")->interval(), 2000);
    // The page lines are the read text cut at each CRLF and encoded in CP936. The trailing CRLF
    // adds no empty line, so three lines come from this text.
    EXPECT_EQ(form->run().pageLines,
        (std::vector<std::string> {
            utf8ToCp936("百度一下"), utf8ToCp936("联系电话：13800000001"), utf8ToCp936("1 [2] [3] [下一页]")}))
        << "the lines of the page read";
    EXPECT_EQ(form->results().rowCount(), 1);
    EXPECT_EQ(form->panelText(5), QStringLiteral("1"));
    EXPECT_EQ(form->panelText(6), QStringLiteral("正在搜索..."));

    view->text = page("15900000002", false);
    // Fired by hand, so each call reads the current `view->text` once and issues the next request
    // at once.
    form->pageTimerFired(); // k0 has no more pages: k1
    EXPECT_TRUE(view->urls.back().endsWith(QStringLiteral("word=k1&pn=0&cl=3")));
    EXPECT_EQ(form->panelText(3), QStringLiteral("2"));
    form->pageTimerFired(); // k1 is the last keyword
    EXPECT_FALSE(child<QTimer>(*form, "pageTimer")->isActive());
    EXPECT_EQ(form->panelText(6), QStringLiteral("搜索已经结束!"));
    EXPECT_EQ(form->panelText(5), QStringLiteral("3")) << "the switch is off: the repeat counts";
    EXPECT_EQ(commands(), std::make_tuple(true, false, true));
    // The progress file holds the keyword file's path and three further values, each followed by
    // CRLF.
    EXPECT_EQ(readFile(dir / "kestrune.ini"), (dir / "keywords.txt").string() + "\r\n1\r\nqcno\r\n2\r\n");
    EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(RunWindow, ImportWhileStoppingThenTheLastTick)
{
    import("k0\r\nk1\r\n");
    start("0");
    // Stopping does not stop the timer at once. One more tick still comes, and it reads the last
    // page and ends the run.
    child<QToolButton>(*form, "stopButton")->click();
    EXPECT_EQ(form->panelText(6), QStringLiteral("终止搜索..."));
    EXPECT_EQ(commands(), std::make_tuple(true, false, true));
    EXPECT_TRUE(child<QTimer>(*form, "pageTimer")->isActive());

    import("n0\r\nn1\r\nn2\r\n", "new.txt");
    EXPECT_EQ(form->run().keywords.size(), 3u);
    view->text = page("13800000001", true);
    form->pageTimerFired();
    EXPECT_EQ(form->results().rowCount(), 1) << "the last page is scanned into the emptied list";
    EXPECT_EQ(form->panelText(6), QStringLiteral("搜索已经结束!"));
    EXPECT_EQ(readFile(dir / "kestrune.ini"), (dir / "new.txt").string() + "\r\n0\r\nqcno\r\n8\r\n");
}

// The session manager as the exit question sees it, recording what it is told.
struct FakeSession : MainWindow::SessionEnd {
    bool phase2 = false;
    QStringList calls;
    // Always allows interaction and records each call, so the tests can compare the exact order in
    // which the window spoke to the session manager.
    bool allowsInteraction() override
    {
        calls.append(QStringLiteral("interact"));
        return true;
    }
    void release() override { calls.append(QStringLiteral("release")); }
    void cancel() override { calls.append(QStringLiteral("cancel")); }
    bool isPhase2() const override { return phase2; }
    void requestPhase2() override { calls.append(QStringLiteral("phase2")); }
};

// A close, a tray command or the end of the session that arrives while a page's text is read is
// handled after the read: the run first goes on to its next page, and the exit question, open
// for however long, holds nothing.
TEST_F(RunWindow, WhatArrivesDuringAReadIsHandledAfterIt)
{
    import("k0\r\n");
    start("0");
    view->text = page("13800000001", true);
    QSignalSpy closed(form.get(), &MainWindow::closed);
    FakeSession session;
    struct Arrival {
        const char* name;
        std::function<void()> arrive;
        // The session calls expected while the read is still under way.
        QStringList sessionCalls; // what the session manager was told inside the read
        std::function<void()> after; // what comes after the read, before the question
        bool answer;
        QStringList sessionCallsAtEnd;
    };
    // Across all four rows, a close or exit that arrives during a read shows no box inside the
    // read. The one exception is an end of session already in its second phase, which is cancelled
    // at once. The exit question appears only after the read, and `closed` is emitted only when it
    // is answered yes.
    const Arrival table[] = {
        {"the close box", [&] { EXPECT_FALSE(form->close()); }, {}, nullptr, false, {}},
        {"退 出 in the tray menu", [&] { child<QAction>(*form, "exitAction")->trigger(); }, {}, nullptr, false, {}},
        {"the session ends", [&] { form->sessionEnding(session); }, {QStringLiteral("phase2")},
            [&] {
                // The session manager comes back in the second phase, after the read.
                session.phase2 = true;
                form->sessionEnding(session);
            },
            false,
            {QStringLiteral("phase2"), QStringLiteral("interact"), QStringLiteral("release"),
                QStringLiteral("cancel")}},
        {"the session ends with a read under way in its second phase",
            [&] {
                session.phase2 = true;
                form->sessionEnding(session);
            },
            {QStringLiteral("cancel")}, nullptr, true, {QStringLiteral("cancel")}},
    };
    for (const Arrival& arrival : table) {
        // The session is reset by assignment, not recreated, because the lambdas in `table` hold
        // it by reference.
        session = {};
        const size_t boxes = dialogs.seen().size();
        const qsizetype requests = view->urls.size();
        // The fake view calls this while the window reads the page text, so the arrival lands in
        // the middle of the read.
        view->duringRead = [&] {
            arrival.arrive();
            EXPECT_EQ(dialogs.seen().size(), boxes) << arrival.name << ": no box inside the read";
            EXPECT_EQ(session.calls, arrival.sessionCalls) << arrival.name;
        };
        form->pageTimerFired();
        view->duringRead = nullptr;
        // Exactly one new request shows that the run moved on to its next page before it dealt
        // with the arrival.
        EXPECT_EQ(view->urls.size(), requests + 1) << arrival.name << ": the run went on first";
        EXPECT_EQ(dialogs.seen().size(), boxes) << arrival.name;

        // The answer is queued before the deferred question opens; processing events then lets the
        // window ask it.
        arrival.answer ? dialogs.answerYes() : dialogs.answerNo();
        QCoreApplication::processEvents();
        if (arrival.after)
            arrival.after();
        ASSERT_EQ(dialogs.seen().size(), boxes + 1) << arrival.name;
        EXPECT_EQ(dialogs.seen().back().text, QStringLiteral("确认退出Kestrune吗?")) << arrival.name;
        EXPECT_EQ(session.calls, arrival.sessionCallsAtEnd) << arrival.name;
        EXPECT_EQ(closed.count(), arrival.answer ? 1 : 0) << arrival.name;
    }
    EXPECT_TRUE(child<QTimer>(*form, "pageTimer")->isActive());
}

TEST_F(RunWindow, AFailedSaveAtTheFinishReachesTheErrorBox)
{
    import("k0\r\n");
    start("0");
    // The progress file cannot be replaced: its folder refuses writes.
    WriteProtected guard(dir.path());
    view->text = page("13800000001", false);
    // Queued for the error box, which would otherwise wait for a click.
    dialogs.answerOk();
    child<QTimer>(*form, "pageTimer")->setInterval(1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !dialogs.seen().empty() && dialogs.seen().back().kind == DialogKind::Error; }, 5000));
    ASSERT_EQ(dialogs.seen().back().kind, DialogKind::Error);
    EXPECT_EQ(dialogs.seen().back().text, QStringLiteral("File access denied."));
    // After the failed save the timer stays stopped, but the status text and the commands stay as
    // if the run were still under way.
    EXPECT_FALSE(child<QTimer>(*form, "pageTimer")->isActive());
    EXPECT_EQ(form->panelText(6), QStringLiteral("正在搜索..."));
    EXPECT_EQ(commands(), std::make_tuple(false, true, false));
}

} // namespace
