#include "app/mainwindow.h"
#include "fakepageview.h"
#include "findchild.h"
#include "scripteddialogs.h"
#include "search/resultlistmodel.h"
#include "search/resultlistview.h"
#include "testsupport.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace kestrune;
using namespace kestrune::test;

namespace {

// What a screen reader reads for the result list: a list named by its caption, one item per number.
TEST(Accessibility, ResultListReadsAsAListOfNumbers)
{
    ResultListModel model;
    ResultListView view;
    view.setModel(&model);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.resize(200, 150);
    view.show();
    QApplication::processEvents();
    for (const char* number : {"13800000001", "15900000002", "13700000003"})
        model.append(number);

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("手机号码列表"));
    EXPECT_TRUE(list->state().focusable);
    EXPECT_EQ(list->childCount(), 3) << "the rows and nothing else";

    QAccessibleInterface* second = list->child(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->role(), QAccessible::ListItem);
    EXPECT_EQ(second->text(QAccessible::Name), QStringLiteral("15900000002"));
    EXPECT_EQ(second->parent(), list);
    EXPECT_EQ(list->indexOfChild(second), 1);
    EXPECT_EQ(list->child(1), second) << "a row keeps its interface";
    EXPECT_EQ(list->child(3), nullptr);
    const QPoint onScreen = view.viewport()->mapToGlobal(view.visualRect(model.index(1)).center());
    EXPECT_TRUE(second->rect().contains(onScreen)) << "screen coordinates";
    EXPECT_EQ(list->childAt(onScreen.x(), onScreen.y()), second);

    // The current row is focused and selected, and the list reports it as its selection.
    EXPECT_TRUE(second->state().selectable);
    EXPECT_FALSE(second->state().selected);
    view.setCurrentIndex(model.index(1));
    EXPECT_TRUE(second->state().selected);
    EXPECT_TRUE(second->state().focused);
    EXPECT_FALSE(list->child(0)->state().focused);
    EXPECT_EQ(list->focusChild(), second);
    QAccessibleTableInterface* table = list->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->selectedRows(), QList<int> {1});
    EXPECT_EQ(table->selectedCells(), QList<QAccessibleInterface*> {second});

    // A reader may select too; in a single-selection list that replaces the selection.
    EXPECT_TRUE(table->selectRow(2));
    EXPECT_EQ(view.selectionModel()->selectedRows(), QModelIndexList {model.index(2)});
    EXPECT_FALSE(second->state().selected);

    model.append("18600000004");
    EXPECT_EQ(list->childCount(), 4);
    EXPECT_EQ(list->child(3)->text(QAccessible::Name), QStringLiteral("18600000004"));

    // Emptied, the list lets go of the rows it made (Qt reports the reset to the list).
    const QAccessible::Id secondId = QAccessible::uniqueId(second);
    model.clear();
    EXPECT_EQ(list->childCount(), 0);
    QAccessibleTableModelChangeEvent reset(&view, QAccessibleTableModelChangeEvent::ModelReset);
    table->modelChange(&reset);
    EXPECT_EQ(QAccessible::accessibleInterface(secondId), nullptr);
}

// The settings row's boxes are named by the labels in front of them.
TEST(Accessibility, SettingsBoxesTakeTheirNamesFromTheirLabels)
{
    TempDir dir;
    ScriptedDialogs dialogs;
    MainWindow window(fakeViewOptions(dir.path()));
    const struct {
        const char* box;
        QString label;
    } cases[] = {
        {"intervalBox", QStringLiteral("搜索间隔")},
        {"keywordFileBox", QStringLiteral("搜索文件")},
    };
    for (const auto& c : cases) {
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(child<QWidget>(window, c.box));
        ASSERT_NE(box, nullptr) << c.box;
        EXPECT_TRUE(box->text(QAccessible::Name).contains(c.label))
            << c.box << ": " << box->text(QAccessible::Name).toStdString();
        const auto labels = box->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1) << c.box;
        EXPECT_TRUE(labels.front().first->text(QAccessible::Name).contains(c.label)) << c.box;
    }
}

} // namespace
