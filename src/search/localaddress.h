#pragma once

#include <string>

namespace kestrune {

// The online test: the host's own IPv4 address in dotted form (the last one when its name
// resolves to several), or "" when the name cannot be resolved. Only "127.0.0.1" means offline.
std::string localAddress();

} // namespace kestrune
