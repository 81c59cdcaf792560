#pragma once

#include <gtest/gtest.h>

#include <string>

// EXPECT_THROW_MSG(statement, error_type, message): `statement` throws `error_type` (or a type
// derived from it) whose what() is `message`. A failure says what was thrown instead: another
// message, another type, or nothing.
#define EXPECT_THROW_MSG(statement, error_type, message)                                                               \
    GTEST_AMBIGUOUS_ELSE_BLOCKER_                                                                                      \
    if (::testing::AssertionResult kestrune_result = ::testing::AssertionSuccess()) {                                  \
        const std::string kestrune_expected = (message);                                                               \
        bool kestrune_caught = false;                                                                                  \
        try {                                                                                                          \
            statement;                                                                                                 \
        } catch (const error_type& kestrune_error) {                                                                   \
            kestrune_caught = true;                                                                                    \
            if (kestrune_expected != kestrune_error.what()) {                                                          \
                kestrune_result = ::testing::AssertionFailure()                                                        \
                    << #statement " throws " #error_type " with another message.\n  Expected: " << kestrune_expected   \
                    << "\n    Actual: " << kestrune_error.what();                                                      \
                goto GTEST_CONCAT_TOKEN_(kestrune_throw_label_, __LINE__);                                             \
            }                                                                                                          \
        } catch (const std::exception& kestrune_error) {                                                               \
            kestrune_result = ::testing::AssertionFailure()                                                            \
                << #statement " throws another type than " #error_type << ": " << kestrune_error.what();               \
            goto GTEST_CONCAT_TOKEN_(kestrune_throw_label_, __LINE__);                                                 \
        } catch (...) {                                                                                                \
            kestrune_result = ::testing::AssertionFailure() << #statement " throws another type than " #error_type;    \
            goto GTEST_CONCAT_TOKEN_(kestrune_throw_label_, __LINE__);                                                 \
        }                                                                                                              \
        if (!kestrune_caught) {                                                                                        \
            kestrune_result = ::testing::AssertionFailure() << #statement " throws nothing; expected " #error_type;    \
            goto GTEST_CONCAT_TOKEN_(kestrune_throw_label_, __LINE__);                                                 \
        }                                                                                                              \
    } else                                                                                                             \
        GTEST_CONCAT_TOKEN_(kestrune_throw_label_, __LINE__)                                                           \
            : GTEST_NONFATAL_FAILURE_(kestrune_result.failure_message())
