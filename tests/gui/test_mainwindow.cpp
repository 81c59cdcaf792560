/*
 * Tests the main window as the user meets it: its title, font, tool bar, status bar, result list,
 * settings row and tray menu, then its file dialogs, layout, exit question and its save and
 * progress commands. Each fixture test builds a fresh MainWindow through create(), with fake view
 * options rooted in a temporary folder, so the progress file kestrune.ini is read from and written
 * to that folder. ScriptedDialogs answers the window's dialogs: each answer is queued before the
 * action that opens the dialog, and seen() lists every dialog shown, in order, for the checks on
 * kind, caption, text or file options.
 */
#include "app/mainwindow.h"
#include "base/constants.h"
#include "fakepageview.h"
#include "findchild.h"
#include "scripteddialogs.h"
#include "search/resultlistmodel.h"
#include "search/resultlistview.h"
#include "testsupport.h"
#include "ui/dialogs.h"
#include "ui/lenientspinbox.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>

using namespace kestrune;
using namespace kestrune::test;

namespace {

// ApplicationTitle is converted with its explicit size, so its data need not end in a null byte;
// error and message dialogs later use this as their caption.
const QString kTitle = QString::fromUtf8(ApplicationTitle.data(), qsizetype(ApplicationTitle.size()));

// Members are destroyed in reverse order, so the window goes first, while the scripted dialogs can
// still answer and the temporary folder still exists.
class Window : public testing::Test {
protected:
    // The window reads this file when it is constructed and writes it on the progress command, as
    // the progress tests below show.
    std::filesystem::path progressFile() const { return dir / "kestrune.ini"; }
    // The new window is built before the assignment destroys any earlier one, so loops that call
    // this twice briefly have two windows alive.
    void create() { form = std::make_unique<MainWindow>(fakeViewOptions(dir.path())); }

    TempDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> form;
};

TEST_F(Window, StartsWithItsTitleAndFontAndNoBox)
{
    create();
    // With no progress file in the folder, construction shows no dialog at all.
    EXPECT_TRUE(dialogs.seen().empty());
    EXPECT_EQ(
        form->windowTitle(), kTitle + QStringLiteral("  —主页: https://www.example.com/kestrune/ 电话: 000-00000000"));
    // The family must be one that the font database lists for Simplified Chinese, so the check
    // holds whichever suitable font the machine has.
    EXPECT_EQ(form->font().pixelSize(), 12);
    EXPECT_TRUE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).contains(form->font().family()))
        << form->font().family().toStdString();
}

TEST_F(Window, ToolBarShowsItsCommandsInOrderWithTheirHints)
{
    create();
    form->show();
    QApplication::processEvents();
    const std::pair<const char*, const char*> expected[] = {
        {"导入", "导入关键字列表"},
        {"搜索", "开始手机搜索"},
        {"终止", "终止手机搜索"},
        {"保存", "保存搜索结果"},
        {"进程", "保存搜索进程"},
        {"合并", "合并数据文件"},
        {"主页", "访问软件主页"},
        {"关于", "关于本软件"},
        {"退出", "退出软件系统"},
    };
    QList<QToolButton*> buttons = child<QWidget>(*form, "toolBar")->findChildren<QToolButton*>();
    // findChildren gives no layout order, so the buttons are sorted by x to compare them left to
    // right with the expected list.
    std::sort(buttons.begin(), buttons.end(), [](QToolButton* a, QToolButton* b) { return a->x() < b->x(); });
    ASSERT_EQ(buttons.size(), qsizetype(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) {
        QToolButton* button = buttons[qsizetype(i)];
        EXPECT_EQ(button->text(), QString::fromUtf8(expected[i].first));
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(expected[i].second));
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(button->isEnabled()) << "before any run, every command is on";
        EXPECT_FALSE(button->icon().isNull());
        if (i > 0) {
            // right() is the last pixel column of the previous button, so this checks that no
            // button starts to the left of its predecessor's right edge.
            EXPECT_GE(button->x(), buttons[qsizetype(i) - 1]->geometry().right()) << "side by side";
        }
    }
    // The tool tip palette is application-wide, so the window must have set a green tool tip
    // background for every tip.
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), QColor(0, 255, 0));
}

TEST_F(Window, StatusBarPanelsStartWithTheirLabels)
{
    create();
    form->show();
    QApplication::processEvents();
    // Seven panels: three labels, each followed by an empty value panel, then the contact line;
    // panelText(i) uses the same indices 0 to 6.
    const QString panels[7] = {QStringLiteral("总数："), {}, QStringLiteral("进程："), {}, QStringLiteral("手机："), {},
        QString::fromUtf8(ContactLine.data(), qsizetype(ContactLine.size()))};
    QList<QLabel*> shown = form->statusBar()->findChildren<QLabel*>();
    std::sort(shown.begin(), shown.end(), [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
    ASSERT_EQ(shown.size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(shown[i]->text(), panels[i]) << i;
        EXPECT_EQ(form->panelText(i), panels[i]);
    }
}

TEST_F(Window, ResultListAndSettingsRowStartEmpty)
{
    create();
    auto* list = form->findChild<ResultListView*>(QStringLiteral("resultView"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("手机号码列表"));
    EXPECT_EQ(list->model()->rowCount(), 0);
    // The column is set to 175 while the view itself is 161 wide.
    EXPECT_EQ(list->columnWidth(), 175);
    EXPECT_EQ(list->width(), 161);
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);

    auto* spin = form->findChild<LenientSpinBox*>(QStringLiteral("intervalBox"));
    ASSERT_NE(spin, nullptr);
    // Default 8 and range 1 to 1000; the interval tests below expect typed or stored values to be
    // brought into this range.
    EXPECT_EQ(spin->value(), 8);
    EXPECT_EQ(spin->minimum(), 1);
    EXPECT_EQ(spin->maximum(), 1000);
    auto* check = form->findChild<QCheckBox*>(QStringLiteral("dedupeBox"));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->text(), QStringLiteral("去重"));
    EXPECT_FALSE(check->isChecked());
    auto* edit = form->findChild<QLineEdit*>(QStringLiteral("keywordFileBox"));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("intervalLabel"))->text(), QStringLiteral("搜索间隔[秒]："));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("keywordFileLabel"))->text(), QStringLiteral("搜索文件："));
    EXPECT_NE(form->findChild<QWidget*>(QStringLiteral("pageView")), nullptr);
}

TEST_F(Window, NoRunBeforeTheUserStartsOne)
{
    create();
    form->show();
    QApplication::processEvents();
    // Neither the page timer nor any page load has started, so constructing and showing the window
    // begins no search.
    EXPECT_FALSE(child<QTimer>(*form, "pageTimer")->isActive());
    EXPECT_TRUE(fakeView(*form)->urls.isEmpty());
    // Every widget there is, the user can see.
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        // Top-level widgets such as the tray menu are hidden until used, so they are left out.
        if (widget->isWindow())
            continue;
        // A hidden widget fails only when its parent is visible and is not a scroll area, since
        // scroll areas hide parts such as scroll bars they do not need.
        EXPECT_FALSE(widget->isHidden() && widget->parentWidget()->isVisible()
            && !qobject_cast<QAbstractScrollArea*>(widget->parentWidget()))
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    }
}

TEST_F(Window, TrayMenuHoldsItsItemsInOrder)
{
    create();
    const QList<QAction*> items = child<QMenu>(*form, "trayMenu")->actions();
    // Seven items, with the separator at index 5 and its empty caption; only the first, which
    // shows the window, is disabled while the window is not hidden.
    ASSERT_EQ(items.size(), 7);
    const char* captions[] = {"显示主程序(&S)", "最小化显示(&M)", "与我们联系(&L)", "访问Ostvel主页(&V)",
        "关于本软件(&A)", "", "退 出(&Exit)"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(items[i]->text(), QString::fromUtf8(captions[i]));
        EXPECT_EQ(items[i]->isEnabled(), i != 0) << "the window is not hidden yet: " << i;
    }
    EXPECT_TRUE(items[5]->isSeparator());
}

TEST_F(Window, EachFileCommandOpensItsDialog)
{
    create();
    // Each command's dialog, cancelled: nothing else happens.
    for (int i = 0; i < 3; ++i)
        dialogs.cancel();
    child<QToolButton>(*form, "importButton")->click();
    child<QToolButton>(*form, "saveButton")->click();
    child<QToolButton>(*form, "mergeButton")->click();
    ASSERT_EQ(dialogs.seen().size(), 3u);
    const FileDialogOptions& import = dialogs.seen()[0].file;
    EXPECT_EQ(import.mode, FileDialogOptions::Mode::Open);
    EXPECT_EQ(import.title, QStringLiteral("导入关键字列表文件"));
    EXPECT_EQ(import.filter, QStringLiteral("Text files(*.txt);;All files(*)"));
    const FileDialogOptions& save = dialogs.seen()[1].file;
    EXPECT_EQ(save.mode, FileDialogOptions::Mode::Save);
    EXPECT_EQ(save.title, QStringLiteral("搜索结果保存为"));
    EXPECT_TRUE(save.confirmOverwrite);
    EXPECT_EQ(save.defaultSuffix, QStringLiteral("txt"));
    const FileDialogOptions& inputs = dialogs.seen()[2].file;
    EXPECT_EQ(inputs.title, QStringLiteral("选择待合并的数据文件"));
    EXPECT_EQ(inputs.mode, FileDialogOptions::Mode::OpenMany);
    EXPECT_TRUE(inputs.mustExist);

    // The merge's output dialog comes once its inputs are chosen.
    dialogs.clearSeen();
    // The input dialog returns one path and the output dialog is cancelled, so exactly two dialogs
    // are seen and the merge stops there.
    dialogs.answerFiles({QStringLiteral("/nonexistent/a.txt")});
    dialogs.cancel();
    child<QToolButton>(*form, "mergeButton")->click();
    ASSERT_EQ(dialogs.seen().size(), 2u);
    const FileDialogOptions& output = dialogs.seen()[1].file;
    EXPECT_EQ(output.title, QStringLiteral("合并后的数据文件保存为"));
    EXPECT_EQ(output.filter, QStringLiteral("文本文件(*.txt);;所有文件(*)"));
    EXPECT_TRUE(output.confirmOverwrite);
}

TEST_F(Window, LayoutFollowsTheWindowSize)
{
    create();
    form->show();
    QApplication::processEvents();
    // At 900 by 500 the result list keeps its width of 161 and the settings row its height of 28,
    // while the page view takes the rest.
    form->resize(900, 500);
    QApplication::processEvents();
    EXPECT_EQ(child<ResultListView>(*form, "resultView")->width(), 161);
    EXPECT_EQ(child<QWidget>(*form, "settingsRow")->height(), 28);
    EXPECT_EQ(child<QLineEdit>(*form, "keywordFileBox")->geometry().left(), 248);
    // The keyword box starts at x 248 and stretches to leave one pixel column free at the settings
    // row's right edge.
    EXPECT_EQ(child<QLineEdit>(*form, "keywordFileBox")->geometry().right(),
        child<QWidget>(*form, "settingsRow")->width() - 2);
    const int wide = child<PageView>(*form, "pageView")->width();
    form->resize(500, 400);
    QApplication::processEvents();
    EXPECT_EQ(child<ResultListView>(*form, "resultView")->width(), 161);
    // Narrowing the window shrinks only the page view; the result list stays 161 wide.
    EXPECT_LT(child<PageView>(*form, "pageView")->width(), wide);
}

TEST_F(Window, ExitQuestionOnEveryClosePath)
{
    create();
    form->show();
    // The spy counts closed signals, which should be emitted only after a yes answer on any of the
    // three close paths.
    QSignalSpy closed(form.get(), &MainWindow::closed);

    // Answering no makes close() return false and leaves the window shown.
    dialogs.answerNo();
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_EQ(dialogs.seen()[0].kind, DialogKind::Question);
    EXPECT_EQ(dialogs.seen()[0].caption, QStringLiteral("确认"));
    EXPECT_EQ(dialogs.seen()[0].text, QStringLiteral("确认退出Kestrune吗?"));

    dialogs.answerNo();
    child<QToolButton>(*form, "exitButton")->click();
    EXPECT_TRUE(form->isVisible());

    // From the tray menu while the window is hidden: "否" leaves it hidden.
    form->hide();
    dialogs.answerNo();
    child<QAction>(*form, "exitAction")->trigger();
    EXPECT_TRUE(form->isHidden());
    EXPECT_EQ(dialogs.seen().size(), 3u);
    EXPECT_EQ(closed.count(), 0);

    // Only this yes emits closed, and it takes the fourth question, so each path asks exactly
    // once.
    dialogs.answerYes();
    child<QAction>(*form, "exitAction")->trigger();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(dialogs.seen().size(), 4u);
}

TEST_F(Window, ExitByTheToolBarAndTheCloseBox)
{
    create();
    form->show();
    QSignalSpy closed(form.get(), &MainWindow::closed);
    dialogs.answerYes();
    child<QToolButton>(*form, "exitButton")->click();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(form->isVisible());
}

TEST(QuestionBox, EnterAndItsCloseBoxAnswerYesEscAnswersNo)
{
    // Opens the box without blocking, applies one action, and returns whether that action counted
    // as yes; the box must be gone after each.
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
    // Closing by the close box counts as yes, while the second button, the no button, and Escape
    // count as no.
    EXPECT_TRUE(answer([](QuestionBox& box) { box.close(); }));
    EXPECT_FALSE(answer([](QuestionBox& box) { box.buttons().at(1)->click(); }));

    QuestionBox box(QStringLiteral("?"));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("确认"));
    EXPECT_EQ(box.icon(), QMessageBox::Question);
    EXPECT_EQ(box.defaultButton()->text(), QStringLiteral("是[&Y]"));
    EXPECT_EQ(box.escapeButton(), box.buttons().at(1));
    EXPECT_EQ(box.buttons().at(1)->text(), QStringLiteral("否[&N]"));
}

TEST_F(Window, SaveWritesOneNumberALineAndFailsCleanly)
{
    create();
    // Numbers are added straight to the result model, without a search.
    form->results().append("13800000001");
    form->results().append("15900000002");

    dialogs.cancel();
    child<QToolButton>(*form, "saveButton")->click();
    EXPECT_EQ(listFolder(dir.path()), "");

    const auto saved = dir / "numbers.txt";
    dialogs.answerFile(QString::fromStdString(saved.string()));
    child<QToolButton>(*form, "saveButton")->click();
    // Each number is written on its own line, ended by CR LF.
    EXPECT_EQ(readFile(saved), "13800000001\r\n15900000002\r\n");
    EXPECT_EQ(dialogs.seen().back().file.title, QStringLiteral("搜索结果保存为"));

    std::filesystem::create_directory(dir / "locked");
    {
        // The protection lasts only for the block, around the click; the OK answer is queued for
        // the error dialog the failed save shows.
        WriteProtected guard(dir / "locked");
        dialogs.answerFile(QString::fromStdString((dir / "locked" / "numbers.txt").string()));
        dialogs.answerOk();
        child<QToolButton>(*form, "saveButton")->click();
    }
    // The failure shows an error under the application title, and no partial file is left in the
    // protected folder.
    ASSERT_EQ(dialogs.seen().back().kind, DialogKind::Error);
    EXPECT_EQ(dialogs.seen().back().caption, kTitle);
    EXPECT_EQ(dialogs.seen().back().text, QStringLiteral("File access denied."));
    EXPECT_EQ(listFolder(dir / "locked"), "");
}

// Locales whose own digits are not ASCII (Persian, Arabic, Devanagari) and two that use ASCII.
TEST_F(Window, IntervalBoxShowsAndReadsPlainDigitsInEveryLocale)
{
    // The scope guard puts back the starting default locale when the test ends, so later tests are
    // not run in the last locale of the list.
    const QLocale saved;
    const auto restore = qScopeGuard([&] { QLocale::setDefault(saved); });
    for (const char* name : {"fa_IR", "ar_EG", "hi_IN", "zh_CN", "de_DE"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        // The previous pass saved an interval of 9, so the file is removed to let each window
        // start from the default 8.
        std::filesystem::remove(progressFile());
        create();
        auto* line = child<LenientSpinBox>(*form, "intervalBox")->findChild<QLineEdit*>();
        EXPECT_EQ(line->text(), QStringLiteral("8")) << name;
        child<LenientSpinBox>(*form, "intervalBox")->stepUp();
        EXPECT_EQ(line->text(), QStringLiteral("9")) << name;
        EXPECT_EQ(child<LenientSpinBox>(*form, "intervalBox")->readValue(), 9) << name;
        dialogs.answerOk();
        child<QToolButton>(*form, "saveProgressButton")->click();
        // Four CR LF lines: the keyword file (empty), keyword position -1, dedupe as qcno, and the
        // interval, written in ASCII digits in every locale.
        EXPECT_EQ(readFile(progressFile()), "\r\n-1\r\nqcno\r\n9\r\n") << name;
    }
}

TEST_F(Window, IntervalBoxReadsTypedTextBeforeTheFocusLeaves)
{
    create();
    form->show();
    // Typed text against what readValue gives: values out of range are clamped, empty or
    // unreadable text gives the minimum 1, "$10" is read as hexadecimal 0x10 = 16, and a leading
    // space is ignored.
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
        auto* line = child<LenientSpinBox>(*form, "intervalBox")->findChild<QLineEdit*>();
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        QTest::keyClicks(line, QString::fromLatin1(typed));
        EXPECT_EQ(line->text(), QString::fromLatin1(typed));
        // readValue takes the line edit's text as it stands, with no need for the focus to leave
        // or for Enter.
        EXPECT_EQ(child<LenientSpinBox>(*form, "intervalBox")->readValue(), value) << typed;
    }

    // What a save stores is that reading.
    auto* line = child<LenientSpinBox>(*form, "intervalBox")->findChild<QLineEdit*>();
    // Typing over the selection replaces the old text, so no delete is needed here.
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("5000"));
    dialogs.answerOk();
    child<QToolButton>(*form, "saveProgressButton")->click();
    // The typed 5000 is saved as the maximum 1000.
    EXPECT_EQ(readFile(progressFile()), "\r\n-1\r\nqcno\r\n1000\r\n");
}

TEST_F(Window, ProgressCommandAfterAFreshStartSavesTheDefaultsAndSaysSo)
{
    create();
    dialogs.answerOk();
    child<QToolButton>(*form, "saveProgressButton")->click();
    // A fresh window saves the defaults: no keyword file, position -1, no dedupe, interval 8.
    EXPECT_EQ(readFile(progressFile()), "\r\n-1\r\nqcno\r\n8\r\n");
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_EQ(dialogs.seen()[0].kind, DialogKind::Message);
    EXPECT_EQ(dialogs.seen()[0].caption, kTitle);
    EXPECT_EQ(dialogs.seen()[0].text, QStringLiteral("已经保存当前手机号码搜索进程！"));
}

TEST_F(Window, ProgressFileIsReadAtStartAndItsFailureShownOnce)
{
    // The last line, ten, is not a number; the three lines before it are still applied and the
    // interval keeps its default 8, after a single error dialog at start.
    writeFile(progressFile(), "/data/\xB9\xD8\xBC\xFC\xD7\xD6.txt\r\n3\r\nqcyes\r\nten\r\n");
    dialogs.answerOk();
    create();
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_EQ(dialogs.seen()[0].kind, DialogKind::Error);
    EXPECT_EQ(dialogs.seen()[0].caption, kTitle);
    EXPECT_EQ(dialogs.seen()[0].text, QStringLiteral("'ten' is not a valid integer value."));
    // The path line is not UTF-8; the window converts it to this name for the box.
    EXPECT_EQ(child<QLineEdit>(*form, "keywordFileBox")->text(), QStringLiteral("/data/关键字.txt"));
    EXPECT_EQ(form->run().keywordPos, 3);
    EXPECT_TRUE(child<QCheckBox>(*form, "dedupeBox")->isChecked());
    EXPECT_EQ(child<LenientSpinBox>(*form, "intervalBox")->value(), 8);

    // Saved with no run in between, the position moves one keyword back.
    dialogs.answerOk();
    child<QToolButton>(*form, "saveProgressButton")->click();
    EXPECT_EQ(readFile(progressFile()), "/data/\xB9\xD8\xBC\xFC\xD7\xD6.txt\r\n2\r\nqcyes\r\n8\r\n");
}

TEST_F(Window, IntervalFromTheProgressFileIsBroughtIntoRange)
{
    // Stored intervals are clamped like typed ones: 0 gives 1, 5000 gives 1000, -3 gives 1, and 30
    // is kept; none of these shows a dialog.
    for (const auto& [line, value] : {std::pair {"0", 1}, {"5000", 1000}, {"-3", 1}, {"30", 30}}) {
        writeFile(progressFile(), std::string("a\r\n0\r\nqcno\r\n") + line + "\r\n");
        create();
        EXPECT_EQ(child<LenientSpinBox>(*form, "intervalBox")->value(), value) << line;
    }
    EXPECT_TRUE(dialogs.seen().empty());
}

TEST_F(Window, FailedProgressCommandKeepsTheFileAndConfirmsNothing)
{
    writeFile(progressFile(), "kw.txt\r\n6\r\nqcyes\r\n8\r\n");
    create();
    {
        // The whole temporary folder is write-protected, so the progress file cannot be replaced.
        WriteProtected guard(dir.path());
        dialogs.answerOk();
        child<QToolButton>(*form, "saveProgressButton")->click();
    }
    // The only dialog is the error; the success message is not shown, and the old file keeps its
    // contents byte for byte.
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_EQ(dialogs.seen()[0].kind, DialogKind::Error);
    EXPECT_EQ(dialogs.seen()[0].text, QStringLiteral("File access denied."));
    EXPECT_EQ(readFile(progressFile()), "kw.txt\r\n6\r\nqcyes\r\n8\r\n");
}

} // namespace
