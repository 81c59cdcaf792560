#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The search engine's query URL: "http://" host "/baidu?lm=0&si=&rn=10&ie=gb2312&ct=0&word="
// encoded keyword "&pn=" page offset "&cl=3".
namespace kestrune {

// The longest URL that the web view loads; it refuses a longer one without sending anything.
inline constexpr size_t MaxUrlLength = 2 * 1024 * 1024;
// What the view shows for a keyword whose URL would be longer.
inline constexpr std::string_view BlankPageUrl = "about:blank";

// The keyword as it is searched: every byte up to 0x20 removed from both ends.
std::string_view trimKeyword(std::string_view keyword);

// Letters and digits pass, a blank becomes "+", every other byte "%XX" in upper-case hex.
std::string encodeKeyword(std::string_view bytes);

// The URL up to and including "&pn=".
std::string queryBase(std::string_view host, std::string_view encodedKeyword);

std::string pageUrl(std::string_view queryBase, int32_t pageOffset);

// The length of the page URL of `keyword` (not yet encoded) at `pageOffset`, without building it.
size_t pageUrlLength(std::string_view host, std::string_view keyword, int32_t pageOffset);

} // namespace kestrune
