/*
 * Both public functions hand the message to showText. It shows the message through Dialogs::error;
 * if that throws, the message is written with qCritical instead, so no exception gets out of
 * either function.
 */
#include "ui/guard.h"

#include "base/errors.h"
#include "ui/dialogs.h"

#include <QtGlobal>

namespace kestrune {
namespace {

void showText(const char* message) noexcept
{
    try {
        Dialogs::error(QString::fromStdString(errorBoxText(message)));
    } catch (const std::exception& e) {
        qCritical("%s (while showing: %s)", e.what(), message);
    } catch (...) {
        qCritical("%s", message);
    }
}

} // namespace

void showException(const std::exception& error) noexcept
{
    showText(error.what());
}

void showUnknownException() noexcept
{
    showText("Unknown error");
}

} // namespace kestrune
