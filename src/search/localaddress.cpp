/*
 * Finds the host's IPv4 address by resolving its own name with getaddrinfo and formatting each
 * result with inet_ntop; any failure gives an empty string.
 */
#include "search/localaddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrune {

std::string localAddress()
{
    char name[64] = {};
    // One byte less than the buffer is passed, so the zeroed last byte always ends the name.
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};

    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM; // one entry per address
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0)
        return {};
    std::string result;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        char dotted[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        if (::inet_ntop(AF_INET, &in->sin_addr, dotted, sizeof dotted))
            result = dotted;
    }
    ::freeaddrinfo(found);
    return result;
}

} // namespace kestrune
