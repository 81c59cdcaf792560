/*
 * Checks InOutError's code-to-message table and its errno mapping, the message forms of
 * StreamError, and errorBoxText's rule for adding a final full stop.
 */
#include "base/errors.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace kestrune;

TEST(InOutError, MessagesFollowTheErrorCode)
{
    const std::pair<int, const char*> table[] = {
        {2, "File not found"},
        {3, "Invalid filename"},
        {4, "Too many open files"},
        {5, "File access denied"},
        {100, "Read beyond end of file"},
        {101, "Disk full"},
        {106, "Invalid numeric input"},
        {32, "I/O error 32"},
        {0, "I/O error 0"},
    };
    // A code missing from the table, 0 included, reads "I/O error" followed by its number.
    for (const auto& [code, message] : table) {
        EXPECT_EQ(InOutError(code).code(), code);
        EXPECT_STREQ(InOutError(code).what(), message) << code;
    }
}

TEST(InOutError, SystemErrorsMapToTheNearestCode)
{
    const std::pair<int, int> table[] = {
        {ENOENT, 2},
        {EACCES, 5},
        {EPERM, 5},
        {EROFS, 5},
        {EISDIR, 5},
        {EMFILE, 4},
        {ENFILE, 4},
        {ENOSPC, 101},
        {EDQUOT, 101},
        {ENAMETOOLONG, 3},
        {EINVAL, 3},
        {ENOTDIR, 3},
        {EIO, EIO},
    };
    // Several errno values share a code: EACCES, EPERM, EROFS and EISDIR give 5; EMFILE and ENFILE
    // give 4; ENOSPC and EDQUOT give 101. EIO has no mapping and keeps its own number.
    for (const auto& [errnoValue, code] : table)
        EXPECT_EQ(InOutError::codeFromErrno(errnoValue), code) << errnoValue;
    // EIO shares its number with "File access denied"; it must not borrow that text.
    EXPECT_STREQ(InOutError::fromErrno(EIO).what(), ("I/O error " + std::to_string(EIO)).c_str());
    EXPECT_STREQ(InOutError::fromErrno(EACCES).what(), "File access denied");
}

TEST(StreamError, Messages)
{
    EXPECT_STREQ(StreamError(StreamError::Kind::Open, "/tmp/a b.txt").what(), "Cannot open file /tmp/a b.txt");
    EXPECT_STREQ(StreamError(StreamError::Kind::Create, "/x/数据.txt").what(), "Cannot create file /x/数据.txt");
    EXPECT_STREQ(StreamError(StreamError::Kind::Read).what(), "Stream read error");
    EXPECT_STREQ(StreamError(StreamError::Kind::Write).what(), "Stream write error");
}

TEST(ErrorBox, FullStopAfterCharactersThatSortAfterTheStop)
{
    // Traces: "/" is the character right after "." and gets a stop, while ")", "!" and "." itself
    // come before or equal it and get none. Letters, digits and Chinese text come after it and get
    // a stop; an empty message stays empty.
    const std::pair<const char*, const char*> table[] = {
        {"File not found", "File not found."},
        {"I/O error 32", "I/O error 32."},
        {"请先导入关键字列表文件", "请先导入关键字列表文件."},
        {"'' is not a valid integer value", "'' is not a valid integer value."},
        {"搜索已经结束!", "搜索已经结束!"},
        {"Done.", "Done."},
        {"value (x)", "value (x)"},
        {"a/", "a/."},
        {"", ""},
    };
    for (const auto& [message, shown] : table)
        EXPECT_EQ(errorBoxText(message), shown);
}
