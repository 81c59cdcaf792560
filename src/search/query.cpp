#include "search/query.h"

namespace kestrune {

std::string trimKeyword(std::string_view keyword)
{
    const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!keyword.empty() && isBlank(keyword.front()))
        keyword.remove_prefix(1);
    while (!keyword.empty() && isBlank(keyword.back()))
        keyword.remove_suffix(1);
    return std::string(keyword);
}

std::string encodeKeyword(std::string_view bytes)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) {
            out += c;
        } else if (b == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0x0F];
        }
    }
    return out;
}

std::string queryBase(std::string_view host, std::string_view encodedKeyword)
{
    std::string url = "http://";
    url += host;
    url += "/baidu?lm=0&si=&rn=10&ie=gb2312&ct=0&word=";
    url += encodedKeyword;
    url += "&pn=";
    return url;
}

std::string pageUrl(std::string_view queryBase, int32_t pageOffset)
{
    return std::string(queryBase) + std::to_string(pageOffset) + "&cl=3";
}

} // namespace kestrune
