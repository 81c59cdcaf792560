// The 合并 command: dialogs, status panel, busy cursor and the error box.
#include "app/mainwindow.h"
#include "base/constants.h"
#include "fakepageview.h"
#include "files/datamerge.h"
#include "findchild.h"
#include "scripteddialogs.h"
#include "testsupport.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace kestrune;
using namespace kestrune::test;

namespace {

// Notes whether the busy cursor is up when a box is shown.
class CursorWatchingDialogs : public ScriptedDialogs {
public:
    // Called once per dialog request, before the scripted answer. An entry is pushed each time, so
    // busyAtBox[i] matches the i-th answered request, and index 2 is the third dialog.
    DialogAnswer respond(const DialogRequest& request) override
    {
        // This records only whether some override cursor is set, whatever its shape.
        busyAtBox.push_back(QApplication::overrideCursor() != nullptr);
        return ScriptedDialogs::respond(request);
    }
    std::vector<bool> busyAtBox;
};

// What status panel 6 showed each time it was painted, and under which cursor.
class PanelPaints : public QObject {
public:
    explicit PanelPaints(QLabel* panel)
        : m_panel(panel)
    {
        // The filter sits on the label itself, so each paint event of panel 6 passes through
        // eventFilter before the label draws.
        panel->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Text and cursor are read at paint time, which records what actually reached the screen,
        // not just what the label held at some moment.
        if (event->type() == QEvent::Paint) {
            const QCursor* cursor = QApplication::overrideCursor();
            texts.push_back(m_panel->text());
            // Unlike CursorWatchingDialogs, this checks the shape, so an override cursor of
            // another shape counts as not busy.
            busy.push_back(cursor && cursor->shape() == Qt::BusyCursor);
        }
        // Returning false lets the label paint as usual; the filter only watches.
        return false;
    }
    std::vector<QString> texts;
    std::vector<bool> busy;

private:
    QLabel* m_panel;
};

class MergeCommand : public testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<MainWindow>(fakeViewOptions(dir.path()));
        form->show();
        // Waiting for exposure makes sure the panel really receives paint events, which
        // PanelPaints depends on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        panel = form->findChild<QLabel*>(QStringLiteral("statusPanel6"));
        // The test stops here if the label is not found, since PanelPaints would dereference it.
        ASSERT_NE(panel, nullptr);
    }
    QString path(const char* name) const { return QString::fromStdString((dir / name).string()); }
    // A window whose merges are `merge`.
    void mergeWith(MainWindow::MergeFiles merge)
    {
        MainWindow::Options options = fakeViewOptions(dir.path());
        // Only mergeFiles differs from the options SetUp used. Reassigning form destroys the
        // window SetUp made.
        options.mergeFiles = std::move(merge);
        form = std::make_unique<MainWindow>(options);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // The panel pointer is fetched again because the old one belonged to the destroyed window.
        panel = form->findChild<QLabel*>(QStringLiteral("statusPanel6"));
    }

    TempDir dir;
    CursorWatchingDialogs dialogs;
    // Members are destroyed in reverse order, so the window goes before dialogs and dir.
    std::unique_ptr<MainWindow> form;
    QLabel* panel = nullptr;
};

TEST_F(MergeCommand, ShowsProgressUnderTheBusyCursorThenTheCount)
{
    // b.txt's "A" is dropped as a case-blind repeat of "a" and the lines come out sorted. That
    // gives a, b, c with CRLF after each, including the last one, which had none in the input, for
    // a count of 3.
    writeFile(dir / "a.txt", "b\r\na\r\n");
    writeFile(dir / "b.txt", "A\r\nc");
    // Answers are used in order: the file list for the open dialog, then the output path for the
    // save dialog.
    dialogs.answerFiles({path("a.txt"), path("b.txt")});
    dialogs.answerFile(path("out.txt"));
    // Installed before the click, so the first paint caused by the merge is recorded.
    PanelPaints paints(panel);

    // click() returns only after the merge is over, so the checks below see the finished state.
    child<QToolButton>(*form, "mergeButton")->click();

    EXPECT_EQ(readFile(dir / "out.txt"), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(form->panelText(6), QStringLiteral("文件合并整理完毕！共计：3"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(dialogs.seen().size(), 2u);
    EXPECT_EQ(dialogs.seen()[0].kind, DialogKind::OpenFiles);
    EXPECT_EQ(dialogs.seen()[0].file.title, QStringLiteral("选择待合并的数据文件"));
    EXPECT_EQ(dialogs.seen()[1].kind, DialogKind::SaveFile);
    EXPECT_EQ(dialogs.seen()[1].file.title, QStringLiteral("合并后的数据文件保存为"));
    // The progress text was on the screen, under the busy cursor, before the work.
    ASSERT_FALSE(paints.texts.empty());
    EXPECT_EQ(paints.texts.front(), QStringLiteral("数据正处理中..."));
    // The first paint after the click already showed the progress text under the busy cursor, so
    // the text was painted before the work ran.
    EXPECT_TRUE(paints.busy.front());
}

TEST_F(MergeCommand, MissingInputMergesTheFilesBeforeItThenShowsTheError)
{
    writeFile(dir / "a.txt", "b\r\na\r\nB\r\n");
    writeFile(dir / "c.txt", "c\r\n");
    // b.txt is never written, so the merge fails on the second input. The Ok answers the error
    // box.
    dialogs.answerFiles({path("a.txt"), path("b.txt"), path("c.txt")});
    dialogs.answerFile(path("out.txt"));
    dialogs.answerOk();

    child<QToolButton>(*form, "mergeButton")->click();

    // Only a.txt's lines are merged, with "B" dropped as a repeat of "b", for a count of 2. c.txt,
    // after the failing file, is not merged.
    EXPECT_EQ(readFile(dir / "out.txt"), "a\r\nb\r\n");
    EXPECT_EQ(form->panelText(6), QStringLiteral("文件合并整理完毕！共计：2"));
    ASSERT_EQ(dialogs.seen().size(), 3u);
    EXPECT_EQ(dialogs.seen()[2].kind, DialogKind::Error);
    EXPECT_EQ(
        dialogs.seen()[2].caption, QString::fromUtf8(ApplicationTitle.data(), qsizetype(ApplicationTitle.size())));
    EXPECT_EQ(dialogs.seen()[2].text, QStringLiteral("Cannot open file ") + path("b.txt") + QStringLiteral("."));
    // Index 2 is the error box; false means the busy cursor was removed before it appeared.
    EXPECT_FALSE(dialogs.busyAtBox[2]);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MergeCommand, CancelTouchesNothingAndAnOutputThatCannotBeCreatedLosesNothing)
{
    writeFile(dir / "a.txt", "b\r\na\r\n");
    const QString startStatus = form->panelText(6);

    // The first click is cancelled at the open dialog, which makes 1 dialog. The second picks a
    // file and then cancels the save dialog, which makes 2 more, for 3 in all.
    dialogs.cancel();
    child<QToolButton>(*form, "mergeButton")->click();
    dialogs.answerFiles({path("a.txt")});
    dialogs.cancel();
    child<QToolButton>(*form, "mergeButton")->click();
    EXPECT_EQ(dialogs.seen().size(), 3u);
    EXPECT_EQ(listFolder(dir.path()), "a.txt");
    EXPECT_EQ(form->panelText(6), startStatus);

    dialogs.answerFiles({path("a.txt")});
    // The subfolder "no folder" is never created, so the output file cannot be made.
    dialogs.answerFile(path("no folder/out.txt"));
    dialogs.answerOk();
    child<QToolButton>(*form, "mergeButton")->click();
    // 6 = the 3 dialogs from before plus open, save and the error box.
    ASSERT_EQ(dialogs.seen().size(), 6u);
    EXPECT_EQ(dialogs.seen()[5].kind, DialogKind::Error);
    EXPECT_EQ(dialogs.seen()[5].text,
        QStringLiteral("Cannot create file ") + path("no folder/out.txt") + QStringLiteral("."));
    EXPECT_FALSE(dialogs.busyAtBox[5]);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // A failed create leaves the status text, the input file and the folder contents as they were.
    EXPECT_EQ(form->panelText(6), startStatus);
    EXPECT_EQ(readFile(dir / "a.txt"), "b\r\na\r\n");
    EXPECT_EQ(listFolder(dir.path()), "a.txt");
}

// A merge that runs until the test lets it end, in place of the real one, so that the test can
// act while it runs. It gives up by itself after a while, so that a failing test cannot hang.
class HeldMerge {
public:
    MainWindow::MergeFiles function()
    {
        // The lambda captures this, so the HeldMerge must outlive any merge the window runs with
        // it.
        return
            [this](const std::vector<std::filesystem::path>&, const std::filesystem::path&, MergeProgress& progress) {
                // The 20-second limit lets the loop end even if released is never set.
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                // Progress is reported once before waiting, so the panel can show a value from the
                // start.
                progress.advance(420);
                // released is atomic, so the test's write and this polling read need no other
                // synchronisation. The loop checks it every 2 ms.
                while (!released && std::chrono::steady_clock::now() < giveUp) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    progress.advance(420); // stops here once cancelled
                }
                MergeOutcome outcome;
                // A line count of 7 is what the finished status shows as its total.
                outcome.lines = 7;
                return outcome;
            };
    }
    std::atomic<bool> released {false};
};

// While a merge runs, the window paints its progress and answers, and a second merge waits.
TEST_F(MergeCommand, TheWindowLivesWhileAMergeRuns)
{
    // a.txt is never written: the held merge ignores its inputs.
    HeldMerge merge;
    mergeWith(merge.function());
    PanelPaints paints(panel);
    dialogs.answerFiles({path("a.txt")});
    dialogs.answerFile(path("out.txt"));

    int ticks = 0;
    QTimer clock;
    // A 20 ms timer counts ticks; more than 10 of them prove the event loop kept running during
    // the held merge.
    QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    clock.start(20);
    bool buttonOffMeanwhile = false;
    // At 600 ms, while the merge is held, the test records whether the merge button is disabled.
    // It then clicks it, which does nothing since click() ignores a disabled button, and lets the
    // merge finish.
    QTimer::singleShot(600, [&] {
        buttonOffMeanwhile = !child<QToolButton>(*form, "mergeButton")->isEnabled();
        child<QToolButton>(*form, "mergeButton")->click(); // a second merge: nothing happens
        merge.released = true;
    });
    child<QToolButton>(*form, "mergeButton")->click();

    EXPECT_GT(ticks, 10);
    EXPECT_TRUE(buttonOffMeanwhile);
    // Still only the open and save dialogs: the second click raised none.
    EXPECT_EQ(dialogs.seen().size(), 2u);
    ASSERT_FALSE(paints.texts.empty());
    EXPECT_EQ(paints.texts.front(), QStringLiteral("数据正处理中..."));
    // The progress with a percentage was painted at some point while the merge was held.
    EXPECT_NE(
        std::find(paints.texts.begin(), paints.texts.end(), QStringLiteral("数据正处理中... 42%")), paints.texts.end());
    EXPECT_EQ(form->panelText(6), QStringLiteral("文件合并整理完毕！共计：7"));
    EXPECT_TRUE(child<QToolButton>(*form, "mergeButton")->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The exit question still stands while a merge runs; a consented exit stops the merge, which
// writes nothing and shows no box.
TEST_F(MergeCommand, AnExitDuringAMergeAsksAndStopsIt)
{
    HeldMerge merge;
    mergeWith(merge.function());
    const QString startStatus = form->panelText(6);
    QSignalSpy closed(form.get(), &MainWindow::closed);
    dialogs.answerFiles({path("a.txt")});
    dialogs.answerFile(path("out.txt"));
    // The first exit question is answered No and the second Yes, in the order the two exit clicks
    // ask them.
    dialogs.answerNo();
    dialogs.answerYes();

    // Nested timers space the refused and the consented exit 200 ms apart, both while the merge is
    // held.
    QTimer::singleShot(200, [&] {
        child<QToolButton>(*form, "exitButton")->click(); // 退出, refused
        QTimer::singleShot(200, [&] { child<QToolButton>(*form, "exitButton")->click(); }); // consented
    });
    // This click returns once the consented exit has stopped the held merge.
    child<QToolButton>(*form, "mergeButton")->click();

    EXPECT_EQ(closed.count(), 1);
    ASSERT_EQ(dialogs.seen().size(), 4u);
    EXPECT_EQ(dialogs.seen()[2].kind, DialogKind::Question);
    EXPECT_EQ(dialogs.seen()[3].kind, DialogKind::Question);
    // released stays false: the merge ended without the test letting it go.
    EXPECT_FALSE(merge.released);
    // The status is unchanged because a stopped merge shows no count.
    EXPECT_EQ(form->panelText(6), startStatus);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
