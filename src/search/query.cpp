/*
 * Builds the search engine's query URLs from a trimmed keyword. Each keyword is encoded once into
 * a query base with queryBase(), and pageUrl() then appends a page offset to it. pageUrlLength()
 * predicts the length of the same URL without building it, so it must count bytes exactly as
 * encodeKeyword() writes them.
 */
#include "search/query.h"

namespace kestrune {

namespace {

constexpr std::string_view Scheme = "http://";
constexpr std::string_view PathAndKeys = "/baidu?lm=0&si=&rn=10&ie=gb2312&ct=0&word=";
constexpr std::string_view PageKey = "&pn=";
constexpr std::string_view LastKey = "&cl=3";

// Only ASCII letters and digits are tested, by value, so the result does not depend on the locale.
bool passesUnchanged(unsigned char b)
{
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

} // namespace

std::string_view trimKeyword(std::string_view keyword)
{
    // Bytes 0x80 and above count as unsigned and stay, so multibyte characters at either end are
    // kept.
    const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!keyword.empty() && isBlank(keyword.front()))
        keyword.remove_prefix(1);
    while (!keyword.empty() && isBlank(keyword.back()))
        keyword.remove_suffix(1);
    return keyword;
}

std::string encodeKeyword(std::string_view bytes)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (passesUnchanged(b)) {
            out += c;
        } else if (b == ' ') {
            out += '+';
        } else {
            out += '%';
            // The high nibble comes first: byte 0xD6 becomes "%D6".
            out += hex[b >> 4];
            out += hex[b & 0x0F];
        }
    }
    return out;
}

std::string queryBase(std::string_view host, std::string_view encodedKeyword)
{
    std::string url(Scheme);
    url += host;
    url += PathAndKeys;
    url += encodedKeyword;
    url += PageKey;
    return url;
}

std::string pageUrl(std::string_view queryBase, int32_t pageOffset)
{
    return std::string(queryBase) + std::to_string(pageOffset) + std::string(LastKey);
}

size_t pageUrlLength(std::string_view host, std::string_view keyword, int32_t pageOffset)
{
    size_t encoded = 0;
    for (const char c : keyword) {
        const auto b = static_cast<unsigned char>(c);
        // This must match encodeKeyword() byte for byte: "a b!" encodes to "a+b%21", which is
        // 1+1+1+3 = 6 bytes.
        encoded += passesUnchanged(b) || b == ' ' ? 1 : 3;
    }
    return Scheme.size() + host.size() + PathAndKeys.size() + encoded + PageKey.size()
        + std::to_string(pageOffset).size() + LastKey.size();
}

} // namespace kestrune
