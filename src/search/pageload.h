#pragma once

#include <optional>

// How a request of the page view ended: whether the page came, and if not, why.
namespace kestrune {

enum class PageLoad {
    // The page came: any HTTP success, any other HTTP error (404, 403...), or a redirect that
    // stays on the requested host and path (http and https count as the same place).
    Came,
    // Refused, reset, no answer, name not found; or a load still unfinished when its wait ran out.
    NetworkFailure,
    // An HTTP error that may pass: 408, 429 or 5xx.
    ServerBusy,
    // A redirect away from the requested host or path: the engine asks for a person.
    RedirectedAway,
};

// What the web engine says of a load that ended.
struct LoadFacts {
    // The load was cut short by the next navigation: it says nothing of any request.
    bool aborted = false;
    // It failed before any answer came: a connection, name or protocol error.
    bool networkError = false;
    // The final address is on the requested host and path.
    bool samePlace = true;
    // The HTTP status of the answer; 0 for none.
    int httpStatus = 0;
};

// Whether an HTTP status is an error that may pass: the request is worth repeating later.
bool isPassingHttpError(int status);

// The outcome of a load; nothing for one that was aborted.
std::optional<PageLoad> classifyLoad(const LoadFacts& facts);

} // namespace kestrune
