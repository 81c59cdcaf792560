#include "search/pageload.h"

namespace kestrune {

bool isPassingHttpError(int status)
{
    return status == 408 || status == 429 || (status >= 500 && status <= 599);
}

std::optional<PageLoad> classifyLoad(const LoadFacts& facts)
{
    if (facts.aborted)
        return std::nullopt;
    if (facts.networkError)
        return PageLoad::NetworkFailure;
    if (!facts.samePlace)
        return PageLoad::RedirectedAway;
    if (isPassingHttpError(facts.httpStatus))
        return PageLoad::ServerBusy;
    // A load stopped for its size is read as far as it came.
    return PageLoad::Came;
}

} // namespace kestrune
