// The program on the real web engine against a stand-in for the search engine.
#include "app/tform1.h"
#include "base/codepage.h"
#include "scripteddialogs.h"
#include "search/localaddress.h"
#include "search/resultlistmodel.h"
#include "searchsimulator.h"
#include "testsupport.h"
#include "ui/tspinedit.h"

#include <QCheckBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace kestrune;
using namespace kestrune::test;

namespace {

QStringList listed(TForm1& form)
{
    QStringList numbers;
    for (int row = 0; row < form.results().rowCount(); ++row)
        numbers.append(form.results().data(form.results().index(row)).toString());
    return numbers;
}

TEST(EndToEnd, ImportRunStopAndResumeAgainstTheSearchEngine)
{
    ASSERT_NE(GetLocalAddress(), "127.0.0.1") << "run this test in a UTS namespace of its own";
    SearchSimulator engine;
    const QByteArray chinese = "%CA%D6%BB%FA%BA%C5%C2%EB"; // 手机号码
    engine.addKeyword(chinese, 3, 13800000100);
    engine.addKeyword("Q%26A+1", 1, 15000000200);
    ::setenv("KESTRUNE_SEARCH_HOST", engine.hostAndPort().constData(), 1);

    TempDir dir;
    writeFile(dir / "keywords.txt", utf8ToCp936("手机号码\r\nQ&A 1\r\n"));
    ScriptedDialogs dialogs;
    TForm1::Options options;
    options.progressFile = dir / "kestrune.ini";
    TForm1 form(options);
    form.show();
    form.SpinEdit1->setValue(1);
    form.CheckBox1->setChecked(true);

    dialogs.answerFile(QString::fromStdString((dir / "keywords.txt").string()));
    form.SpeedButton4->click();
    EXPECT_EQ(form.panelText(1), QStringLiteral("2"));

    dialogs.answerText(QStringLiteral("0"));
    form.SpeedButton2->click();
    const auto finished = [&] { return form.panelText(6) == QStringLiteral("搜索已经结束!"); };
    ASSERT_TRUE(QTest::qWaitFor(finished, 40000)) << form.panelText(6).toStdString();

    const QByteArray base = "/baidu?lm=0&si=&rn=10&ie=gb2312&ct=0&word=";
    EXPECT_EQ(engine.requests(),
        (QList<QByteArray> {base + chinese + "&pn=0&cl=3", base + chinese + "&pn=10&cl=3",
            base + chinese + "&pn=20&cl=3", base + "Q%26A+1&pn=0&cl=3"}));
    EXPECT_EQ(listed(form),
        (QStringList {QStringLiteral("13800000100"), QStringLiteral("13800000101"), QStringLiteral("13900000000"),
            QStringLiteral("13800000102"), QStringLiteral("13800000103"), QStringLiteral("13800000104"),
            QStringLiteral("13800000105"), QStringLiteral("15000000200"), QStringLiteral("15000000201")}));
    EXPECT_EQ(form.panelText(1), QStringLiteral("2"));
    EXPECT_EQ(form.panelText(3), QStringLiteral("2"));
    EXPECT_EQ(form.panelText(5), QStringLiteral("9"));
    EXPECT_EQ(readFile(dir / "kestrune.ini"), (dir / "keywords.txt").string() + "\r\n1\r\nqcyes\r\n1\r\n");

    // A second run, stopped while its first page is awaited: that page is still read.
    dialogs.answerText(QStringLiteral("0"));
    form.SpeedButton2->click();
    EXPECT_EQ(dialogs.seen().back().value, QStringLiteral("2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.requests().size() == 5; }, 10000));
    form.SpeedButton3->click();
    EXPECT_EQ(form.panelText(6), QStringLiteral("终止搜索..."));
    ASSERT_TRUE(QTest::qWaitFor(finished, 20000)) << form.panelText(6).toStdString();
    EXPECT_EQ(engine.requests().size(), 5);
    EXPECT_EQ(listed(form).size(), 3);
    EXPECT_EQ(form.panelText(5), QStringLiteral("3"));
    EXPECT_EQ(readFile(dir / "kestrune.ini"), (dir / "keywords.txt").string() + "\r\n0\r\nqcyes\r\n1\r\n");
    EXPECT_EQ(dialogs.pending(), 0u);
    ::unsetenv("KESTRUNE_SEARCH_HOST");
}

} // namespace
