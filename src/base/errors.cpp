/*
 * Builds the messages of the program's error types. Input/output codes map to fixed texts, and
 * errno values become the nearest such code where there is one. Stream errors name the path for
 * opening and creating. The error-box text gets a closing full stop.
 */
#include "base/errors.h"

#include <cerrno>

namespace kestrune {

InOutError::InOutError(int code)
    : Error(messageFor(code))
    , m_code(code)
{
}

InOutError::InOutError(int code, const std::string& message)
    : Error(message)
    , m_code(code)
{
}

InOutError InOutError::fromErrno(int errnoValue)
{
    if (const auto code = nearCode(errnoValue))
        return InOutError(*code);
    // An errno with no near code, such as EIO, keeps its own number as both code and message.
    // messageFor() is bypassed so that the errno never borrows the fixed text of an equal code
    // number.
    return InOutError(errnoValue, "I/O error " + std::to_string(errnoValue));
}

std::string InOutError::messageFor(int code)
{
    switch (code) {
    case 2:
        return "File not found";
    case 3:
        return "Invalid filename";
    case 4:
        return "Too many open files";
    case 5:
        return "File access denied";
    case 100:
        return "Read beyond end of file";
    case 101:
        return "Disk full";
    case 106:
        return "Invalid numeric input";
    default:
        return "I/O error " + std::to_string(code);
    }
}

std::optional<int> InOutError::nearCode(int errnoValue)
{
    switch (errnoValue) {
    case ENOENT:
        return 2;
    case EACCES:
    // Every refusal to use a path, whether by permission, a read-only file system or a folder,
    // reads as "File access denied".
    case EPERM:
    case EROFS:
    case EISDIR:
        return 5;
    case EMFILE:
    case ENFILE:
        return 4;
    case ENOSPC:
    case EDQUOT:
        return 101;
    case ENAMETOOLONG:
    case EINVAL:
    case ENOTDIR: // a part of the path is no folder: the path cannot name a file
        return 3;
    default:
        return std::nullopt;
    }
}

int InOutError::codeFromErrno(int errnoValue)
{
    return nearCode(errnoValue).value_or(errnoValue);
}

ForeignLinkError::ForeignLinkError(const std::filesystem::path& link)
    : InOutError(5, "拒绝经由其他用户的符号链接读写文件：" + link.string())
{
}

static std::string streamMessage(StreamError::Kind kind, const std::filesystem::path& path)
{
    switch (kind) {
    case StreamError::Kind::Open:
        return "Cannot open file " + path.string();
    case StreamError::Kind::Create:
        return "Cannot create file " + path.string();
    case StreamError::Kind::Read:
        return "Stream read error";
    case StreamError::Kind::Write:
        return "Stream write error";
    }
    // Only a value outside the four kinds gets here, and it gives an empty message.
    return {};
}

StreamError::StreamError(Kind kind, const std::filesystem::path& path)
    : Error(streamMessage(kind, path))
    , m_kind(kind)
{
}

std::string errorBoxText(std::string_view message)
{
    std::string text(message);
    // The cast makes each byte of a multibyte UTF-8 character (0x80 and up) sort after '.', so
    // "…文件" gets a full stop. "Disk full!" gets none, since '!' (0x21) is below '.' (0x2E), and an
    // empty message stays empty.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

} // namespace kestrune
