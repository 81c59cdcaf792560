/*
 * Gives the program's windows a shared etched panel frame and a way to centre a window on its
 * screen; neither function keeps any state.
 */
#include "ui/widgets.h"

#include <QFrame>
#include <QScreen>

namespace kestrune {

QFrame* etchedFrame(QWidget* parent, const QString& name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    frame->setLineWidth(1);
    frame->setMidLineWidth(0);
    return frame;
}

void centreOnScreen(QWidget& window)
{
    // A window with no screen yet is left where it is.
    if (const QScreen* screen = window.screen()) {
        QRect frame = window.frameGeometry();
        // The frame rectangle is centred, title bar and borders included, and move() places a
        // top-level window by that same frame corner.
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
}

} // namespace kestrune
