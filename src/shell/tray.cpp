/*
 * Reports whether a tray is available, asking Qt unless setSystemTrayAvailable has stored a fixed
 * answer.
 */
#include "shell/tray.h"

#include <QSystemTrayIcon>

namespace kestrune {
namespace {

// Empty means "ask Qt"; a value overrides the desktop.
std::optional<bool> g_available;

} // namespace

bool systemTrayAvailable()
{
    return g_available ? *g_available : QSystemTrayIcon::isSystemTrayAvailable();
}

void setSystemTrayAvailable(std::optional<bool> available)
{
    g_available = available;
}

} // namespace kestrune
