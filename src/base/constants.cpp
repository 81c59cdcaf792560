/*
 * Checks a host name, optionally followed by ":port", one character at a time. searchHost() uses
 * that check to choose between the environment's value and the built-in default. An absent or
 * malformed value falls back to the default.
 */
#include "base/constants.h"

#include <cstdlib>

namespace kestrune {

bool isValidHostAndPort(std::string_view value)
{
    const auto colon = value.find(':');
    // With no colon, npos makes substr take the whole value as the host. Any later colon ends up
    // in the port and fails its digit check.
    const std::string_view host = value.substr(0, colon);
    if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-')
        return false;
    for (char c : host) {
        const bool ok
            = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!ok)
            return false;
    }
    if (colon == std::string_view::npos)
        return true;
    const std::string_view port = value.substr(colon + 1);
    // At most five digits keeps the unsigned sum small, 99999 at most. The range test then rejects
    // "0" and "65536", while "example.org:8080" passes.
    if (port.empty() || port.size() > 5)
        return false;
    unsigned number = 0;
    for (char c : port) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + unsigned(c - '0');
    }
    return number >= 1 && number <= 65535;
}

std::string searchHost()
{
    if (const char* value = std::getenv("KESTRUNE_SEARCH_HOST"); value && isValidHostAndPort(value))
        return value;
    return std::string(DefaultSearchHost);
}

} // namespace kestrune
