/*
 * Tests the main window's result list: turning page lines into listed numbers, and how the list
 * view selects and scrolls. Numbers are taken from the run's pageLines by calling addPageNumbers
 * directly, so no page or timer is involved. The tests then read the rows from results(), the
 * count from run().foundCount and panel 5. The fixture sets the run's two number prefixes to 13
 * and 15, which match every number the tests feed in.
 */
#include "app/mainwindow.h"
#include "fakepageview.h"
#include "findchild.h"
#include "scripteddialogs.h"
#include "search/resultlistmodel.h"
#include "search/resultlistview.h"
#include "testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrune;
using namespace kestrune::test;

namespace {

class ResultListWindow : public testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<MainWindow>(fakeViewOptions(dir.path()));
        form->show();
        QApplication::processEvents();
        // The prefixes are set on the run after the window is built and shown, so they take effect
        // before any addPageNumbers call.
        form->run().numberPrefix1 = "13";
        form->run().numberPrefix2 = "15";
    }
    // True when any part of the last row's rectangle overlaps the viewport, so a half-visible row
    // counts as shown.
    bool lastRowShown() const
    {
        const int last = form->results().rowCount() - 1;
        return child<ResultListView>(*form, "resultView")
            ->visualRect(form->results().index(last))
            .intersects(child<ResultListView>(*form, "resultView")->viewport()->rect());
    }

    TempDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> form;
};

TEST_F(ResultListWindow, ExtractionAppendsCountsAndScrollsToEachNewNumber)
{
    child<QCheckBox>(*form, "dedupeBox")->setChecked(true);
    // With the switch on, the second 13800000001 on the first line is dropped. That leaves 2 rows,
    // a foundCount of 2 and "2" on panel 5.
    form->run().pageLines = {"联系 13800000001 13800000001", "15900000002"};
    form->addPageNumbers();
    EXPECT_EQ(form->results().rowCount(), 2);
    EXPECT_EQ(form->results().data(form->results().index(1)).toString(), QStringLiteral("15900000002"));
    EXPECT_EQ(form->run().foundCount, 2);
    EXPECT_EQ(form->panelText(5), QStringLiteral("2"));

    // A page without numbers leaves panel 5 alone.
    form->setPanelText(5, QStringLiteral("untouched"));
    form->run().pageLines = {"nothing", ""};
    form->addPageNumbers();
    EXPECT_EQ(form->panelText(5), QStringLiteral("untouched"));

    // Many numbers: the list follows the newest; with the switch off repeats count too.
    child<QCheckBox>(*form, "dedupeBox")->setChecked(false);
    std::vector<std::string> lines;
    // Each line holds two numbers, for example 13700000000 and 13800000001 when i is 0. That makes
    // 300 × 2 = 600 new rows, and with the 2 from before the total is 602. The repeated
    // 13800000001 is kept each time because dedupe is off.
    for (int i = 0; i < 300; ++i)
        lines.push_back("13" + std::to_string(700000000 + i) + " 13800000001");
    form->run().pageLines = lines;
    form->addPageNumbers();
    EXPECT_EQ(form->results().rowCount(), 602);
    EXPECT_EQ(form->run().foundCount, 602);
    EXPECT_EQ(form->panelText(5), QStringLiteral("602"));
    EXPECT_TRUE(lastRowShown());
    // A scroll value above 0 shows the view moved away from the top to reach the newest row.
    EXPECT_GT(child<ResultListView>(*form, "resultView")->verticalScrollBar()->value(), 0);
}

TEST_F(ResultListWindow, ViewSelectsOneRowAndMovesWithTheKeys)
{
    for (int i = 0; i < 100; ++i)
        form->results().append("138000000" + std::to_string(10 + i));
    ResultListView* view = child<ResultListView>(*form, "resultView");
    EXPECT_EQ(view->header()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("手机号码列表"));
    EXPECT_GT(view->horizontalScrollBar()->maximum(), 0) << "the column is wider than the list";

    const QRect third = view->visualRect(form->results().index(2));
    // Clicking the centre of the third row's rectangle makes row 2 current and the only selected
    // index.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(view->currentIndex().row(), 2);
    EXPECT_EQ(view->selectionModel()->selectedIndexes().size(), 1);

    view->setFocus();
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(view->currentIndex().row(), 3);
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(view->currentIndex().row(), 99);
    EXPECT_TRUE(lastRowShown());
    EXPECT_EQ(view->selectionModel()->selectedIndexes().size(), 1);
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);

    // Clearing the model removes the scroll range and leaves no row under a point near the
    // top-left corner.
    form->results().clear();
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(view->indexAt(QPoint(5, 5)).isValid());
}

} // namespace
