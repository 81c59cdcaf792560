#pragma once

#include <optional>

namespace kestrune {

// Whether the desktop offers a notification area for the tray icon.
bool systemTrayAvailable();

// Decides the answer of systemTrayAvailable() in place of the desktop; nullopt asks the desktop
// again. For tests, which run where no desktop is.
void setSystemTrayAvailable(std::optional<bool> available);

} // namespace kestrune
