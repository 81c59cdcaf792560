// The search commands of the main window that need no run.
#include "app/mainwindow.h"
#include "base/constants.h"
#include "fakepageview.h"
#include "findchild.h"
#include "scripteddialogs.h"
#include "search/resultlistmodel.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kestrune;
using namespace kestrune::test;

namespace {

class SearchWindow : public testing::Test {
protected:
    // The window is never shown here: these tests only click buttons and read state.
    void SetUp() override { form = std::make_unique<MainWindow>(fakeViewOptions(dir.path())); }
    QString path(const char* name) const { return QString::fromStdString((dir / name).string()); }

    TempDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> form;
};

TEST_F(SearchWindow, ImportCountsLinesAndLoadsTheList)
{
    // One result and a keywordPos of 4 are set up first, so the test can show that an import
    // empties the result list but keeps the position.
    form->results().append("13800000001");
    form->run().keywordPos = 4;
    // With only lone CRs, the keyword list still splits into three entries while panel 1 shows 1.
    // The list and the count therefore follow different line rules.
    writeFile(dir / "cr.txt", "a\rb\rc");
    dialogs.answerFile(path("cr.txt"));
    child<QToolButton>(*form, "importButton")->click();
    EXPECT_EQ(dialogs.seen().back().file.title, QStringLiteral("导入关键字列表文件"));
    EXPECT_EQ(child<QLineEdit>(*form, "keywordFileBox")->text(), path("cr.txt"));
    EXPECT_EQ(form->panelText(1), QStringLiteral("1")) << "a lone CR ends no line for the count";
    const KeywordList& list = form->run().keywords;
    EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()), (std::vector<std::string> {"a", "b", "c"}));
    EXPECT_EQ(form->results().rowCount(), 0);
    EXPECT_EQ(form->run().keywordPos, 4) << "the import leaves the position alone";

    // Cancel changes nothing.
    dialogs.cancel();
    child<QToolButton>(*form, "importButton")->click();
    EXPECT_EQ(child<QLineEdit>(*form, "keywordFileBox")->text(), path("cr.txt"));

    // A file that cannot be read: the error box; the list and the count stay, the path is shown.
    dialogs.answerFile(path("missing.txt"));
    dialogs.answerOk();
    child<QToolButton>(*form, "importButton")->click();
    EXPECT_EQ(dialogs.seen().back().kind, DialogKind::Error);
    EXPECT_EQ(dialogs.seen().back().text, QStringLiteral("File not found."));
    // A read that fails still puts the new path in the box, while the keyword list and count from
    // the last good import stay as they were.
    EXPECT_EQ(child<QLineEdit>(*form, "keywordFileBox")->text(), path("missing.txt"));
    EXPECT_EQ(form->panelText(1), QStringLiteral("1"));
    EXPECT_EQ(form->run().keywords.size(), 3u);

    // An empty file: no keywords, and Start says so.
    writeFile(dir / "empty.txt", "");
    dialogs.answerFile(path("empty.txt"));
    child<QToolButton>(*form, "importButton")->click();
    EXPECT_EQ(form->panelText(1), QStringLiteral("0"));
    EXPECT_TRUE(form->run().keywords.empty());
}

// A line break in the path would shift the lines of the progress file that stores it.
TEST_F(SearchWindow, ImportRefusesAPathWithALineBreakAndChangesNothing)
{
    writeFile(dir / "kw.txt", "a\r\nb\r\n");
    dialogs.answerFile(path("kw.txt"));
    child<QToolButton>(*form, "importButton")->click();
    form->results().append("13800000001");

    // Each of the three line-break forms is refused the same way. Every round queues an Ok for its
    // error box.
    for (const char* name : {"k\nw.txt", "k\rw.txt", "k\r\nw.txt"}) {
        writeFile(dir / name, "x\r\ny\r\nz\r\n");
        dialogs.answerFile(path(name));
        dialogs.answerOk();
        child<QToolButton>(*form, "importButton")->click();
        EXPECT_EQ(dialogs.seen().back().kind, DialogKind::Error);
        EXPECT_EQ(dialogs.seen().back().text,
            QStringLiteral("关键字列表文件的路径中不能有回车或换行符，请先给文件或文件夹改名."));
        // After each refusal the previous path, the count of 2, both keywords and the one result
        // row are all unchanged.
        EXPECT_EQ(child<QLineEdit>(*form, "keywordFileBox")->text(), path("kw.txt"));
        EXPECT_EQ(form->panelText(1), QStringLiteral("2"));
        EXPECT_EQ(form->run().keywords.size(), 2u);
        EXPECT_EQ(form->results().rowCount(), 1);
    }
}

// The machine is offline when its own name resolves to the loopback address.
TEST_F(SearchWindow, StartRefusesOfflineOrWithoutKeywords)
{
    struct Case {
        const char* address;
        DialogKind kind;
        const char* caption;
        const char* text;
    };
    // Only the loopback address gives the information box. Both the online address and an empty
    // string pass the network check and then fail on the keyword check, because nothing was
    // imported in this fresh window.
    const Case table[] = {
        {"127.0.0.1", DialogKind::Information, "信息", "您还没有连接到网上！"},
        {OnlineAddress, DialogKind::Error, "『Kestrune』 V2.6", "请先导入关键字列表文件."},
        {"", DialogKind::Error, "『Kestrune』 V2.6", "请先导入关键字列表文件."}, // a name that does not resolve
    };
    for (const Case& c : table) {
        MainWindow::Options options = fakeViewOptions(dir.path());
        // Capturing c by reference is enough because the window, and so the lambda's use, ends
        // within this loop pass.
        options.localAddress = [&c] { return std::string(c.address); };
        MainWindow window(options);
        // The seen list is cleared per case, so each case's single dialog sits at index 0.
        dialogs.clearSeen();
        dialogs.answerOk();
        child<QToolButton>(window, "startButton")->click();
        ASSERT_EQ(dialogs.seen().size(), 1u) << c.address;
        EXPECT_EQ(dialogs.seen()[0].kind, c.kind) << c.address;
        EXPECT_EQ(dialogs.seen()[0].caption, QString::fromUtf8(c.caption)) << c.address;
        EXPECT_EQ(dialogs.seen()[0].text, QString::fromUtf8(c.text)) << c.address;
        // A refused start opens no address and leaves the page timer stopped.
        EXPECT_TRUE(fakeView(window)->urls.isEmpty());
        EXPECT_FALSE(child<QTimer>(window, "pageTimer")->isActive());
    }
}

TEST_F(SearchWindow, StopBeforeAnyRun)
{
    // Stop with no run still shows the stop status, disables itself and re-enables Start and
    // Import.
    child<QToolButton>(*form, "stopButton")->click();
    EXPECT_EQ(form->panelText(6), QStringLiteral("终止搜索..."));
    EXPECT_FALSE(child<QToolButton>(*form, "stopButton")->isEnabled());
    EXPECT_TRUE(child<QToolButton>(*form, "startButton")->isEnabled());
    EXPECT_TRUE(child<QToolButton>(*form, "importButton")->isEnabled());
}

} // namespace
