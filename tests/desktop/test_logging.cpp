#include "shell/logging.h"

#include <QLoggingCategory>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

using namespace kestrune;

namespace {

// The user's own rules, from each place Qt takes them, turn the program's rule off; without
// them the web engine's start-up report is quiet and its warnings are not.
TEST(DefaultLoggingRules, QuietTheWebEngineReportUnlessTheUserHasRules)
{
    // The rules of the environment the test runs in are kept out; Qt reads them on the first
    // logging category, which comes after this.
    ::unsetenv("QT_LOGGING_RULES");
    ::unsetenv("QT_LOGGING_CONF");
    const auto configHome = std::filesystem::temp_directory_path() / ("kestrune-logging-" + std::to_string(::getpid()));
    std::filesystem::create_directories(configHome / "QtProject");
    ::setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (configHome / "none").c_str(), 1);

    const struct {
        const char* userRules;
        bool reportShown;
    } cases[] = {
        {"none", false},
        {"QT_LOGGING_RULES", true},
        {"QT_LOGGING_CONF", true},
        {"qtlogging.ini", true},
    };
    for (const auto& c : cases) {
        const std::string which = c.userRules;
        if (which.starts_with("QT_"))
            ::setenv(c.userRules, "qt.other.debug=true", 1);
        if (which == "qtlogging.ini")
            std::ofstream(configHome / "QtProject" / "qtlogging.ini") << "[Rules]\nqt.other.debug=true\n";

        setDefaultLoggingRules();
        const QLoggingCategory report("qt.webenginecontext");
        EXPECT_EQ(report.isInfoEnabled(), c.reportShown) << which;
        EXPECT_TRUE(report.isWarningEnabled()) << which;
        EXPECT_TRUE(QLoggingCategory("qt.other").isInfoEnabled()) << which;

        QLoggingCategory::setFilterRules(QString());
        ::unsetenv("QT_LOGGING_RULES");
        ::unsetenv("QT_LOGGING_CONF");
        std::filesystem::remove(configHome / "QtProject" / "qtlogging.ini");
    }
    std::filesystem::remove_all(configHome);
}

} // namespace
