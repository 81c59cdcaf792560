#pragma once

#include <QString>

class QFrame;
class QWidget;

// Looks and placements that the program's windows share.
namespace kestrune {

// A panel with an etched two-pixel frame: lowered outside, raised inside.
QFrame* etchedFrame(QWidget* parent, const QString& name);

// Moves a window so that its frame stands in the middle of its screen's free area.
void centreOnScreen(QWidget& window);

} // namespace kestrune
