#include "app/tform1.h"
#include "base/constants.h"
#include "fakewebview.h"
#include "scripteddialogs.h"
#include "search/resultlistmodel.h"
#include "search/resultlistview.h"
#include "testsupport.h"
#include "ui/dialogs.h"
#include "ui/tspinedit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace kestrune;
using namespace kestrune::test;

namespace {

const QString kTitle = QString::fromUtf8(ApplicationTitle.data(), qsizetype(ApplicationTitle.size()));

class MainWindow : public testing::Test {
protected:
    std::filesystem::path progressFile() const { return dir / "kestrune.ini"; }
    void create() { form = std::make_unique<TForm1>(fakeViewOptions(dir.path())); }

    TempDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> form;
};

TEST_F(MainWindow, StartsWithItsTitleAndFontAndNoBox)
{
    create();
    EXPECT_TRUE(dialogs.seen().empty());
    EXPECT_EQ(
        form->windowTitle(), kTitle + QStringLiteral("  —主页: https://www.example.com/kestrune/ 电话: 000-00000000"));
    EXPECT_EQ(form->font().pixelSize(), 12);
    EXPECT_TRUE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).contains(form->font().family()))
        << form->font().family().toStdString();
}

TEST_F(MainWindow, ToolBarButtonsCarryTheirCaptionsHintsAndPlaces)
{
    create();
    struct Button {
        const char* name;
        const char* caption;
        const char* hint;
    };
    const Button buttons[] = {
        {"SpeedButton4", "导入", "导入关键字列表"},
        {"SpeedButton2", "搜索", "开始手机搜索"},
        {"SpeedButton3", "终止", "终止手机搜索"},
        {"SpeedButton5", "保存", "保存搜索结果"},
        {"SpeedButton8", "进程", "保存搜索进程"},
        {"SpeedButton1", "合并", "合并数据文件"},
        {"SpeedButton6", "主页", "访问软件主页"},
        {"SpeedButton9", "关于", "关于本软件"},
        {"SpeedButton10", "退出", "退出软件系统"},
    };
    int left = 2;
    for (const Button& b : buttons) {
        auto* button = form->findChild<QToolButton*>(QString::fromLatin1(b.name));
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->text(), QString::fromUtf8(b.caption));
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(b.hint));
        EXPECT_EQ(button->geometry(), QRect(left, 2, 55, 23)) << b.name;
        EXPECT_TRUE(button->autoRaise());
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
        EXPECT_TRUE(button->isEnabled());
        left += 56;
    }
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), QColor(0, 255, 0));
}

TEST_F(MainWindow, StatusBarPanelsStartWithTheirLabels)
{
    create();
    const QString panels[7] = {QStringLiteral("总数："), {}, QStringLiteral("进程："), {}, QStringLiteral("手机："), {},
        QString::fromUtf8(ContactLine.data(), qsizetype(ContactLine.size()))};
    const int widths[6] = {39, 50, 39, 50, 39, 50};
    for (int i = 0; i < 7; ++i) {
        auto* panel = form->StatusBar1->findChild<QLabel*>(QStringLiteral("Panel%1").arg(i));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->text(), panels[i]) << i;
        EXPECT_EQ(form->panelText(i), panels[i]);
        if (i < 6) {
            EXPECT_EQ(panel->width(), widths[i]) << i;
        }
    }
}

TEST_F(MainWindow, ResultListAndSettingsRowStartEmpty)
{
    create();
    auto* list = form->findChild<ResultListView*>(QStringLiteral("ListView1"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("手机号码列表"));
    EXPECT_EQ(list->model()->rowCount(), 0);
    EXPECT_EQ(list->columnWidth(), 175);
    EXPECT_EQ(list->width(), 161);
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);

    auto* spin = form->findChild<TSpinEdit*>(QStringLiteral("SpinEdit1"));
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->value(), 8);
    EXPECT_EQ(spin->minimum(), 1);
    EXPECT_EQ(spin->maximum(), 1000);
    auto* check = form->findChild<QCheckBox*>(QStringLiteral("CheckBox1"));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->text(), QStringLiteral("去重"));
    EXPECT_FALSE(check->isChecked());
    auto* edit = form->findChild<QLineEdit*>(QStringLiteral("Edit5"));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("Label2"))->text(), QStringLiteral("搜索间隔[秒]："));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("搜索文件："));
    EXPECT_NE(form->findChild<QWidget*>(QStringLiteral("WebBrowser1")), nullptr);
}

TEST_F(MainWindow, HiddenControlsAndTheTimerStartIdle)
{
    create();
    for (const char* name : {"Button1", "BitBtn1"}) {
        auto* button = form->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isHidden());
        EXPECT_EQ(button->text(), QString::fromLatin1(name));
    }
    auto* memo = form->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(memo->isHidden());
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Memo1"));
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    auto* timer = form->findChild<QTimer*>(QStringLiteral("Timer1"));
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(timer->interval(), 8000);
}

TEST_F(MainWindow, TrayMenuHoldsItsItemsInOrder)
{
    create();
    const QList<QAction*> items = form->PopupMenu1->actions();
    ASSERT_EQ(items.size(), 7);
    const char* captions[] = {"显示主程序(&S)", "最小化显示(&M)", "与我们联系(&L)", "访问Ostvel主页(&V)",
        "关于本软件(&A)", "", "退 出(&Exit)"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(items[i]->objectName(), QStringLiteral("N%1").arg(17 + i));
        EXPECT_EQ(items[i]->text(), QString::fromUtf8(captions[i]));
        EXPECT_EQ(items[i]->isEnabled(), i != 0) << i;
    }
    EXPECT_TRUE(items[5]->isSeparator());
}

TEST_F(MainWindow, FileDialogsCarryTheirTitlesFiltersAndChecks)
{
    create();
    EXPECT_EQ(form->OpenDialog1.title, QStringLiteral("导入关键字列表文件"));
    EXPECT_EQ(form->OpenDialog1.filter, QStringLiteral("Text files(*.txt);;All files(*)"));
    EXPECT_EQ(form->OpenDialog8.title, QStringLiteral("选择待合并的数据文件"));
    EXPECT_EQ(form->OpenDialog8.mode, FileDialogOptions::Mode::OpenMany);
    EXPECT_TRUE(form->OpenDialog8.mustExist);
    EXPECT_EQ(form->SaveDialog8.title, QStringLiteral("合并后的数据文件保存为"));
    EXPECT_EQ(form->SaveDialog8.filter, QStringLiteral("文本文件(*.txt);;所有文件(*)"));
    EXPECT_TRUE(form->SaveDialog8.confirmOverwrite);
    EXPECT_EQ(form->SaveDialog1.title, QStringLiteral("搜索结果保存为"));
    EXPECT_TRUE(form->SaveDialog1.confirmOverwrite);
    EXPECT_EQ(form->SaveDialog1.defaultSuffix, QStringLiteral("txt"));
}

TEST_F(MainWindow, LayoutFollowsTheWindowSize)
{
    create();
    form->show();
    QApplication::processEvents();
    form->resize(900, 500);
    QApplication::processEvents();
    EXPECT_EQ(form->ListView1->width(), 161);
    EXPECT_EQ(form->Panel2->height(), 28);
    EXPECT_EQ(form->Edit5->geometry().left(), 248);
    EXPECT_EQ(form->Edit5->geometry().right(), form->Panel2->width() - 2);
    const int wide = form->WebBrowser1->width();
    form->resize(500, 400);
    QApplication::processEvents();
    EXPECT_EQ(form->ListView1->width(), 161);
    EXPECT_LT(form->WebBrowser1->width(), wide);
}

TEST_F(MainWindow, ExitQuestionOnEveryClosePath)
{
    create();
    form->show();
    QSignalSpy closed(form.get(), &TForm1::closed);

    dialogs.answerNo();
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_EQ(dialogs.seen()[0].kind, DialogKind::Question);
    EXPECT_EQ(dialogs.seen()[0].caption, QStringLiteral("确认"));
    EXPECT_EQ(dialogs.seen()[0].text, QStringLiteral("确认退出Kestrune吗?"));

    dialogs.answerNo();
    form->SpeedButton10->click();
    EXPECT_TRUE(form->isVisible());

    // From the tray menu while the window is hidden: "否" leaves it hidden.
    form->hide();
    dialogs.answerNo();
    form->N23->trigger();
    EXPECT_TRUE(form->isHidden());
    EXPECT_EQ(dialogs.seen().size(), 3u);
    EXPECT_EQ(closed.count(), 0);

    dialogs.answerYes();
    form->N23->trigger();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(dialogs.seen().size(), 4u);
}

TEST_F(MainWindow, ExitByTheToolBarAndTheCloseBox)
{
    create();
    form->show();
    QSignalSpy closed(form.get(), &TForm1::closed);
    dialogs.answerYes();
    form->SpeedButton10->click();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(form->isVisible());
}

TEST(QuestionBox, EnterAndItsCloseBoxAnswerYesEscAnswersNo)
{
    const auto answer = [](auto act) {
        QuestionBox box(QStringLiteral("确认退出Kestrune吗?"));
        box.open();
        QApplication::processEvents();
        act(box);
        QApplication::processEvents();
        EXPECT_FALSE(box.isVisible());
        return box.answeredYes();
    };
    EXPECT_FALSE(answer([](QuestionBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }));
    EXPECT_TRUE(answer([](QuestionBox& box) { QTest::keyClick(&box, Qt::Key_Return); }));
    EXPECT_TRUE(answer([](QuestionBox& box) { box.close(); }));
    EXPECT_FALSE(answer([](QuestionBox& box) { box.buttons().at(1)->click(); }));

    QuestionBox box(QStringLiteral("?"));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("确认"));
    EXPECT_EQ(box.icon(), QMessageBox::Question);
    EXPECT_EQ(box.defaultButton()->text(), QStringLiteral("是[&Y]"));
    EXPECT_EQ(box.escapeButton(), box.buttons().at(1));
    EXPECT_EQ(box.buttons().at(1)->text(), QStringLiteral("否[&N]"));
}

TEST_F(MainWindow, SaveWritesOneNumberALineAndFailsCleanly)
{
    create();
    form->results().append("13800000001");
    form->results().append("15900000002");

    dialogs.cancel();
    form->SpeedButton5->click();
    EXPECT_EQ(listFolder(dir.path()), "");

    const auto saved = dir / "numbers.txt";
    dialogs.answerFile(QString::fromStdString(saved.string()));
    form->SpeedButton5->click();
    EXPECT_EQ(readFile(saved), "13800000001\r\n15900000002\r\n");
    EXPECT_EQ(dialogs.seen().back().fileTitle, QStringLiteral("搜索结果保存为"));

    std::filesystem::create_directory(dir / "locked");
    {
        WriteProtected guard(dir / "locked");
        dialogs.answerFile(QString::fromStdString((dir / "locked" / "numbers.txt").string()));
        dialogs.answerOk();
        form->SpeedButton5->click();
    }
    ASSERT_EQ(dialogs.seen().back().kind, DialogKind::Error);
    EXPECT_EQ(dialogs.seen().back().caption, kTitle);
    EXPECT_EQ(dialogs.seen().back().text, QStringLiteral("File access denied."));
    EXPECT_EQ(listFolder(dir / "locked"), "");
}

// Locales whose own digits are not ASCII (Persian, Arabic, Devanagari) and two that use ASCII.
TEST_F(MainWindow, IntervalBoxShowsAndReadsPlainDigitsInEveryLocale)
{
    const QLocale saved;
    const auto restore = qScopeGuard([&] { QLocale::setDefault(saved); });
    for (const char* name : {"fa_IR", "ar_EG", "hi_IN", "zh_CN", "de_DE"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        std::filesystem::remove(progressFile());
        create();
        auto* line = form->SpinEdit1->findChild<QLineEdit*>();
        EXPECT_EQ(line->text(), QStringLiteral("8")) << name;
        form->SpinEdit1->stepUp();
        EXPECT_EQ(line->text(), QStringLiteral("9")) << name;
        EXPECT_EQ(form->SpinEdit1->readValue(), 9) << name;
        dialogs.answerOk();
        form->SpeedButton8->click();
        EXPECT_EQ(readFile(progressFile()), "\r\n-1\r\nqcno\r\n9\r\n") << name;
    }
}

TEST_F(MainWindow, IntervalBoxReadsTypedTextBeforeTheFocusLeaves)
{
    create();
    form->show();
    const std::pair<const char*, int> table[] = {
        {"0", 1},
        {"5000", 1000},
        {"", 1},
        {"abc", 1},
        {"-3", 1},
        {"12", 12},
        {"$10", 16},
        {" 7", 7},
    };
    for (const auto& [typed, value] : table) {
        auto* line = form->SpinEdit1->findChild<QLineEdit*>();
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        QTest::keyClicks(line, QString::fromLatin1(typed));
        EXPECT_EQ(line->text(), QString::fromLatin1(typed));
        EXPECT_EQ(form->SpinEdit1->readValue(), value) << typed;
    }

    // What a save stores is that reading.
    auto* line = form->SpinEdit1->findChild<QLineEdit*>();
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("5000"));
    dialogs.answerOk();
    form->SpeedButton8->click();
    EXPECT_EQ(readFile(progressFile()), "\r\n-1\r\nqcno\r\n1000\r\n");
}

TEST_F(MainWindow, ProgressCommandAfterAFreshStartSavesTheDefaultsAndSaysSo)
{
    create();
    dialogs.answerOk();
    form->SpeedButton8->click();
    EXPECT_EQ(readFile(progressFile()), "\r\n-1\r\nqcno\r\n8\r\n");
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_EQ(dialogs.seen()[0].kind, DialogKind::Message);
    EXPECT_EQ(dialogs.seen()[0].caption, kTitle);
    EXPECT_EQ(dialogs.seen()[0].text, QStringLiteral("已经保存当前手机号码搜索进程！"));
}

TEST_F(MainWindow, ProgressFileIsReadAtStartAndItsFailureShownOnce)
{
    writeFile(progressFile(), "/data/\xB9\xD8\xBC\xFC\xD7\xD6.txt\r\n3\r\nqcyes\r\nten\r\n");
    dialogs.answerOk();
    create();
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_EQ(dialogs.seen()[0].kind, DialogKind::Error);
    EXPECT_EQ(dialogs.seen()[0].caption, kTitle);
    EXPECT_EQ(dialogs.seen()[0].text, QStringLiteral("'ten' is not a valid integer value."));
    EXPECT_EQ(form->Edit5->text(), QStringLiteral("/data/关键字.txt"));
    EXPECT_EQ(form->run().KeywordPos, 3);
    EXPECT_TRUE(form->CheckBox1->isChecked());
    EXPECT_EQ(form->SpinEdit1->value(), 8);

    // Saved with no run in between, the position moves one keyword back.
    dialogs.answerOk();
    form->SpeedButton8->click();
    EXPECT_EQ(readFile(progressFile()), "/data/\xB9\xD8\xBC\xFC\xD7\xD6.txt\r\n2\r\nqcyes\r\n8\r\n");
}

TEST_F(MainWindow, IntervalFromTheProgressFileIsBroughtIntoRange)
{
    for (const auto& [line, value] : {std::pair {"0", 1}, {"5000", 1000}, {"-3", 1}, {"30", 30}}) {
        writeFile(progressFile(), std::string("a\r\n0\r\nqcno\r\n") + line + "\r\n");
        create();
        EXPECT_EQ(form->SpinEdit1->value(), value) << line;
    }
    EXPECT_TRUE(dialogs.seen().empty());
}

TEST_F(MainWindow, FailedProgressCommandKeepsTheFileAndConfirmsNothing)
{
    writeFile(progressFile(), "kw.txt\r\n6\r\nqcyes\r\n8\r\n");
    create();
    {
        WriteProtected guard(dir.path());
        dialogs.answerOk();
        form->SpeedButton8->click();
    }
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_EQ(dialogs.seen()[0].kind, DialogKind::Error);
    EXPECT_EQ(dialogs.seen()[0].text, QStringLiteral("File access denied."));
    EXPECT_EQ(readFile(progressFile()), "kw.txt\r\n6\r\nqcyes\r\n8\r\n");
}

} // namespace
