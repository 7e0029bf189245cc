// The pictures of the window framework (header images, menu pictures), drawn in code as simple
// line icons so that they scale and take any colour. Each picture is drawn into a transparent
// pixmap of the requested size.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>

namespace dumpvakt {

enum class FrameImage {
    Close,       // a cross
    Menu,        // three bars
    Minimize,    // a bar at the bottom
    Maximize,    // a window outline
    Setup,       // a gear
    Back,        // an arrow pointing left in a circle
    NextMenu,    // a small arrow pointing right
    Apply,       // a tick
    Cancel,      // a cross in a circle
    Print,       // a printer
    Database,    // a cylinder
    SaveFile,    // a disk
    Mail,        // an envelope
};

QPixmap DrawFrameImage(FrameImage image, const QSize& size, const QColor& colour);

}  // namespace dumpvakt
