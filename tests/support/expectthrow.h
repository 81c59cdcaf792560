#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// EXPECT_THROW_MSG(statement, error_type, message): `statement` throws `error_type` (or a type
// derived from it) whose what() is `message`; gmock's ThrowsMessage says what was thrown instead.
#define EXPECT_THROW_MSG(statement, error_type, message)                                                               \
    EXPECT_THAT([&] { statement; }, ::testing::ThrowsMessage<error_type>(::testing::StrEq(message)))
