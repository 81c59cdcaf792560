#pragma once

#include "base/codepage.h"

#include <QFile>
#include <QString>

#include <filesystem>
#include <string>
#include <string_view>

// Conversions between Qt's text and the program's byte strings.
namespace kestrune {

inline QString fromUtf8(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

inline QString fromCp936Bytes(std::string_view bytes)
{
    const std::u16string text = fromCp936(bytes);
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

inline std::string toCp936Bytes(const QString& text)
{
    return toCp936(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())));
}

// A path chosen in a dialog, in the file system's own encoding.
inline std::filesystem::path toFsPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

} // namespace kestrune
