// Where the progress file of a copy of the program lives: beside the program where the user may
// write its folder (a build or a portable copy), else in the user's configuration folder (an
// installed copy). The import dialog starts beside the program only in the first case.
#include "app/mainwindow.h"
#include "fakepageview.h"
#include "findchild.h"
#include "scripteddialogs.h"
#include "testsupport.h"
#include "ui/lenientspinbox.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QScopeGuard>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>

using namespace kestrune;
using namespace kestrune::test;

namespace {

// Sets an environment variable, or unsets it for nullptr, until the object goes.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::optional<std::string>& value)
        : m_name(name)
        , m_saved(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        if (value)
            qputenv(name, QByteArray::fromStdString(*value));
        else
            qunsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (m_saved)
            qputenv(m_name, *m_saved);
        else
            qunsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_name;
    std::optional<QByteArray> m_saved;
};

struct LocationCase {
    const char* name;
    bool programWritable;
    bool xdgConfigHome;
    const char* fileFolder; // where the progress file lands, under the test's folder
    const char* importFolder; // where the import dialog starts, under the test's folder
};

TEST(ProgressFileLocation, BesideAWritableProgramElseInTheUsersConfigFolder)
{
    const LocationCase table[] = {
        {"WritableProgramFolder", true, true, "bin", "bin"},
        {"ReadOnlyProgramFolder", false, true, "xdg/kestrune", "home"},
        {"ReadOnlyProgramFolderNoXdgConfigHome", false, false, "home/.config/kestrune", "home"},
    };
    const QString savedName = QCoreApplication::applicationName();
    const auto restoreName = qScopeGuard([&] { QCoreApplication::setApplicationName(savedName); });
    QCoreApplication::setApplicationName(QStringLiteral("kestrune"));

    for (const LocationCase& c : table) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::filesystem::create_directory(dir / "bin");
        std::filesystem::create_directory(dir / "home");
        const ScopedEnvironment home("HOME", (dir / "home").string());
        const ScopedEnvironment xdg(
            "XDG_CONFIG_HOME", c.xdgConfigHome ? std::optional((dir / "xdg").string()) : std::nullopt);
        std::optional<WriteProtected> readOnly;
        if (!c.programWritable)
            readOnly.emplace(dir / "bin");

        MainWindow::Options options = fakeViewOptions(dir.path());
        options.progressFile.clear();
        options.programFolder = dir / "bin";
        ScriptedDialogs dialogs;
        {
            MainWindow form(options);
            child<QCheckBox>(form, "dedupeBox")->setChecked(true);
            child<LenientSpinBox>(form, "intervalBox")->setValue(30);
            dialogs.answerOk();
            child<QToolButton>(form, "saveProgressButton")->click();
        }
        const auto saved = dir / c.fileFolder / "kestrune.ini";
        ASSERT_TRUE(std::filesystem::exists(saved));
        EXPECT_EQ(readFile(saved), "\r\n-1\r\nqcyes\r\n30\r\n");
        EXPECT_EQ(std::filesystem::exists(dir / "bin" / "kestrune.ini"), c.programWritable);

        // The next start reads it back, and the import dialog starts where it should.
        MainWindow again(options);
        EXPECT_TRUE(child<QCheckBox>(again, "dedupeBox")->isChecked());
        EXPECT_EQ(child<LenientSpinBox>(again, "intervalBox")->value(), 30);
        dialogs.cancel();
        child<QToolButton>(again, "importButton")->click();
        EXPECT_EQ(
            QDir(dialogs.seen().back().file.directory), QDir(QString::fromStdString((dir / c.importFolder).string())));
    }
}

} // namespace
