#pragma once

#include <exception>
#include <utility>

namespace kestrune {

// Shows the error box for a failure that a handler did not catch: caption the application
// title, the message with the full-stop rule. Never throws.
void showException(const std::exception& error) noexcept;
void showUnknownException() noexcept;

// Runs a handler; an exception that escapes it is shown in the error box and goes no further.
template <class Handler> void guarded(Handler&& handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        showException(error);
    } catch (...) {
        showUnknownException();
    }
}

} // namespace kestrune
