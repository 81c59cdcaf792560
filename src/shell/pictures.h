#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace kestrune {

// The program icon in all its sizes: main window, about box, tray and desktop entry.
QIcon programIcon();

// A tool-bar button's picture ("import", "search", ...): 16 x 16 and 32 x 32 (for a screen at twice
// the scale), each with its greyed look for the disabled button.
QIcon toolButtonIcon(const QString& name);

// The about box's JPEG pictures among the program's resources.
inline constexpr auto LogoPicture = u":/pictures/about/logo.jpg";
inline constexpr auto BannerPicture = u":/pictures/about/banner.jpg";

// Reads a JPEG file (a resource path or a file path) through Qt's JPEG image plugin. Throws Error
// naming the file when it cannot be read, is cut off or is otherwise damaged.
QImage readJpegPicture(const QString& path);

} // namespace kestrune
