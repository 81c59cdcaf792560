/*
 * Checks which strings pass isValidHostAndPort, and that searchHost() takes KESTRUNE_SEARCH_HOST
 * only when it passes and falls back to DefaultSearchHost otherwise.
 */
#include "base/constants.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace kestrune;

TEST(SearchHost, OnlyAHostAndAPortMayComeFromTheEnvironment)
{
    // A port must lie in 1..65535 and be all digits. A path, a query, a user part, a space, a
    // leading hyphen or an empty host fails.
    const std::pair<const char*, bool> table[] = {
        {"www.baidu.com", true},
        {"127.0.0.1:8080", true},
        {"localhost:1", true},
        {"a-b.example:65535", true},
        {"", false},
        {":80", false},
        {"host:", false},
        {"host:0", false},
        {"host:65536", false},
        {"host:80/path", false},
        {"evil.example/?q=", false},
        {"user@host", false},
        {"host name", false},
        {"-host", false},
        {"host:8a", false},
    };
    for (const auto& [value, valid] : table)
        EXPECT_EQ(isValidHostAndPort(value), valid) << value;

    ::setenv("KESTRUNE_SEARCH_HOST", "127.0.0.1:4321", 1);
    EXPECT_EQ(searchHost(), "127.0.0.1:4321");
    ::setenv("KESTRUNE_SEARCH_HOST", "evil.example/x?", 1);
    // A rejected value falls back to the default, just as an unset variable does.
    EXPECT_EQ(searchHost(), DefaultSearchHost);
    ::unsetenv("KESTRUNE_SEARCH_HOST");
    EXPECT_EQ(searchHost(), DefaultSearchHost);
}
