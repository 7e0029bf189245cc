// The monitors' geometry as the program needs it without a window toolkit: the desktop bounds
// that keep windows on screen, and the desktop and primary work area that the settings' saved
// frame is checked against. The window layer hands in the real monitors at start-up
// (SetDesktopGeometry); until then, and in runs without a display, one 1920 x 1080 monitor is
// assumed.
#pragma once

#include <QList>
#include <QRect>

#include <cstdint>

namespace dumpvakt {

struct DesktopBoundsRecord {
    std::int32_t MaxWidth = 0;
    std::int32_t MaxHeight = 0;
    std::int32_t MinLeft = 0;
    std::int32_t MinTop = 0;
    bool operator==(const DesktopBoundsRecord&) const = default;
};

// The bounds of the given monitors, in the operating system's order. MaxWidth and MaxHeight are
// the width and height of single monitors (a monitor counts when its size less the absolute
// value of its left or top edge beats the best so far); MinLeft and MinTop are never above 0.
DesktopBoundsRecord ComputeDesktopBounds(const QList<QRect>& monitors);

struct DesktopGeometry {
    QList<QRect> monitors;   // in the operating system's order
    QRect primaryWorkArea;   // the primary screen without the task bar
    // The rectangle that holds all monitors.
    QRect WholeDesktop() const;
};

const DesktopGeometry& CurrentDesktopGeometry();
void SetDesktopGeometry(const DesktopGeometry& geometry);

// The program-wide bounds, computed once at start.
DesktopBoundsRecord& DesktopBounds();

}  // namespace dumpvakt
