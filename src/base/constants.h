#pragma once

#include "base/version.h"

#include <string>
#include <string_view>

// The program's fixed texts and the maker's addresses, in UTF-8. The maker's details are
// placeholders, to be filled in by whoever ships the program.
namespace kestrune {

inline constexpr std::string_view ApplicationTitle = "『Kestrune』 V" KESTRUNE_SHORT_VERSION;

inline constexpr std::string_view HomePageAddress = "https://www.example.com/kestrune/";
inline constexpr std::string_view ContactMailAddress = "mailto:kestrune@example.com";
inline constexpr std::string_view TelephoneNumber = "000-00000000";
// The text of status panel 6 at start.
inline constexpr std::string_view ContactLine = "联系我们: kestrune@example.com";

// The about box's links: what each one shows and the address it opens.
inline constexpr std::string_view WebSiteCaption = "http://www.example.com";
inline constexpr std::string_view WebSiteAddress = "https://www.example.com/";
// The second link shows HomePageAddress but leads to the maker's other pages.
inline constexpr std::string_view MoreProgramsAddress = "https://www.example.com/ostvel/programs/";
inline constexpr std::string_view MessengerCaption = "QQ: 000000000  QQ: 000000001";
inline constexpr std::string_view MessengerMailAddress = "mailto:support@example.com";

// The web search host that the result pages come from.
inline constexpr std::string_view DefaultSearchHost = "www.baidu.com";

// The search host: DefaultSearchHost, unless the environment variable KESTRUNE_SEARCH_HOST
// names another one ("host" or "host:port"). A value of any other form is ignored.
std::string searchHost();

// Whether `value` is a bare host name or IPv4 address, optionally followed by ":port".
bool isValidHostAndPort(std::string_view value);

} // namespace kestrune
