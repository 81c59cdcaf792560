// The search commands of the main window that need no run.
#include "app/tform1.h"
#include "base/constants.h"
#include "fakewebview.h"
#include "scripteddialogs.h"
#include "search/localaddress.h"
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
    void SetUp() override { form = std::make_unique<TForm1>(fakeViewOptions(dir.path())); }
    QString path(const char* name) const { return QString::fromStdString((dir / name).string()); }

    TempDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> form;
};

TEST_F(SearchWindow, ImportCountsLinesAndLoadsTheList)
{
    form->results().append("13800000001");
    form->run().KeywordPos = 4;
    writeFile(dir / "cr.txt", "a\rb\rc");
    dialogs.answerFile(path("cr.txt"));
    form->SpeedButton4->click();
    EXPECT_EQ(dialogs.seen().back().fileTitle, QStringLiteral("导入关键字列表文件"));
    EXPECT_EQ(form->Edit5->text(), path("cr.txt"));
    EXPECT_EQ(form->panelText(1), QStringLiteral("1")) << "a lone CR ends no line for the count";
    const KeywordList& list = form->run().KeywordList;
    EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()), (std::vector<std::string> {"a", "b", "c"}));
    EXPECT_EQ(form->results().rowCount(), 0);
    EXPECT_EQ(form->run().KeywordPos, 4) << "the import leaves the position alone";

    // Cancel changes nothing.
    dialogs.cancel();
    form->SpeedButton4->click();
    EXPECT_EQ(form->Edit5->text(), path("cr.txt"));

    // A file that cannot be read: the error box; the list and the count stay, the path is shown.
    dialogs.answerFile(path("missing.txt"));
    dialogs.answerOk();
    form->SpeedButton4->click();
    EXPECT_EQ(dialogs.seen().back().kind, DialogKind::Error);
    EXPECT_EQ(dialogs.seen().back().text, QStringLiteral("File not found."));
    EXPECT_EQ(form->Edit5->text(), path("missing.txt"));
    EXPECT_EQ(form->panelText(1), QStringLiteral("1"));
    EXPECT_EQ(form->run().KeywordList.size(), 3u);

    // An empty file: no keywords, and Start says so.
    writeFile(dir / "empty.txt", "");
    dialogs.answerFile(path("empty.txt"));
    form->SpeedButton4->click();
    EXPECT_EQ(form->panelText(1), QStringLiteral("0"));
    EXPECT_TRUE(form->run().KeywordList.empty());
}

// A line break in the path would shift the lines of the progress file that stores it.
TEST_F(SearchWindow, ImportRefusesAPathWithALineBreakAndChangesNothing)
{
    writeFile(dir / "kw.txt", "a\r\nb\r\n");
    dialogs.answerFile(path("kw.txt"));
    form->SpeedButton4->click();
    form->results().append("13800000001");

    for (const char* name : {"k\nw.txt", "k\rw.txt", "k\r\nw.txt"}) {
        writeFile(dir / name, "x\r\ny\r\nz\r\n");
        dialogs.answerFile(path(name));
        dialogs.answerOk();
        form->SpeedButton4->click();
        EXPECT_EQ(dialogs.seen().back().kind, DialogKind::Error);
        EXPECT_EQ(dialogs.seen().back().text,
            QStringLiteral("关键字列表文件的路径中不能有回车或换行符，请先给文件或文件夹改名."));
        EXPECT_EQ(form->Edit5->text(), path("kw.txt"));
        EXPECT_EQ(form->panelText(1), QStringLiteral("2"));
        EXPECT_EQ(form->run().KeywordList.size(), 2u);
        EXPECT_EQ(form->results().rowCount(), 1);
    }
}

TEST_F(SearchWindow, StartRefusesOfflineOrWithoutKeywords)
{
    dialogs.answerOk();
    form->SpeedButton2->click();
    ASSERT_EQ(dialogs.seen().size(), 1u);
    if (GetLocalAddress() == "127.0.0.1") {
        EXPECT_EQ(dialogs.seen()[0].kind, DialogKind::Information);
        EXPECT_EQ(dialogs.seen()[0].caption, QStringLiteral("信息"));
        EXPECT_EQ(dialogs.seen()[0].text, QStringLiteral("您还没有连接到网上！"));
    } else {
        EXPECT_EQ(dialogs.seen()[0].kind, DialogKind::Error);
        EXPECT_EQ(dialogs.seen()[0].text, QStringLiteral("请先导入关键字列表文件."));
    }
    EXPECT_TRUE(fakeView(*form)->urls.isEmpty());
    EXPECT_FALSE(form->Timer1->isActive());
}

TEST_F(SearchWindow, StopBeforeAnyRun)
{
    form->SpeedButton3->click();
    EXPECT_EQ(form->panelText(6), QStringLiteral("终止搜索..."));
    EXPECT_FALSE(form->SpeedButton3->isEnabled());
    EXPECT_TRUE(form->SpeedButton2->isEnabled());
    EXPECT_TRUE(form->SpeedButton4->isEnabled());
}

} // namespace
