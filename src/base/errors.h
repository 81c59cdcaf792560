#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrune {

// Every failure the program reports is an Error. Messages are UTF-8; the error box shows them
// with the full-stop rule of errorBoxText().
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message)
        : std::runtime_error(message)
    {
    }
};

// "'%s' is not a valid integer value"
class ConvertError : public Error {
public:
    using Error::Error;
};

// Input/output error of a text-file operation, carrying the run time's error code.
class InOutError : public Error {
public:
    explicit InOutError(int code);
    int code() const { return m_code; }

    // The message that belongs to an error code: 2 "File not found", 5 "File access denied", ...
    static std::string messageFor(int code);
    // The error code nearest to a system errno value; an errno without a near code keeps its value.
    static int codeFromErrno(int errnoValue);
    // The error for a failed system call: an errno without a near code gives "I/O error %d" with
    // the errno, never the text of an unrelated code that happens to share its number.
    static InOutError fromErrno(int errnoValue);

protected:
    InOutError(int code, const std::string& message);

private:
    static std::optional<int> nearCode(int errnoValue);

    int m_code;
};

// A symbolic link that another user owns, met on the way to a file that the program keeps for
// itself: following it would let that user choose which file of ours is read or overwritten.
// Code 5, as for any file that may not be used; the message names the link.
class ForeignLinkError : public InOutError {
public:
    explicit ForeignLinkError(const std::filesystem::path& link);
};

// Errors of the file streams: "Cannot open file %s", "Cannot create file %s", "Stream read error",
// "Stream write error".
class StreamError : public Error {
public:
    enum class Kind { Open, Create, Read, Write };
    StreamError(Kind kind, const std::filesystem::path& path = {});
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// The text of the error box: the message, with a full stop appended when its last character
// sorts after "." (so after a letter, a digit or a Chinese character, not after "!" or ".").
std::string errorBoxText(std::string_view message);

} // namespace kestrune
