#pragma once

#include <QFont>

namespace kestrune {

// "宋体" where it is installed, else an installed face with Chinese characters.
QFont songFont(int pixelSize, bool bold = false);

} // namespace kestrune
