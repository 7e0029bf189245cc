// The dialog frame's placement rules as pure functions over rectangles, so that they can be
// checked against any monitor arrangement without a window. "The work area" is the primary
// monitor's work area and "the screen" the primary monitor; where the rules say "0,0" they mean
// the primary monitor's top-left corner (on Windows, where they come from, that is always 0,0).
#pragma once

#include "environment/desktop_geometry.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace dumpvakt {

inline constexpr int kFrameWidth = 2;

// The shared default frame of the sizeable windows ("WinFrameLeft", "WinFrameTop",
// "WinFrameWidth", "WinFrameHeight"), as stored.
struct DefaultFrame {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    QRect Rect() const { return QRect(left, top, width, height); }
};

// A remembered window position brought back on screen: a left edge below MinLeft or above
// MaxWidth - 100 becomes the left edge of the window's monitor, a top edge below MinTop or above
// MaxHeight - 30 that monitor's top edge. Unchanged when `notAdjust` ("NotAdjustWindowToScreen").
QPoint RepairRememberedPosition(const QPoint& remembered, const DesktopBoundsRecord& bounds,
                                const QRect& windowMonitor, bool notAdjust);

// The sizeable window's frame when it has no remembered size: the default frame, where a height
// below 56 becomes the work area's height less the top and a width of 200 or less the work
// area's width less the left.
QRect DefaultFramePlacement(const DefaultFrame& frame, const QRect& workArea);

// The last step of creating a sizeable window: a width below 200 becomes 400, a height below 55
// becomes 200.
QSize EnforceSizeableMinimum(const QSize& size);

// Centred in the work area (integer halves).
QPoint CenteredPosition(const QSize& window, const QRect& workArea);

// True when the window fills the work area exactly (F11 has filled it).
bool FillsWorkArea(const QRect& window, const QRect& workArea);

// True when the sizeable frame shows no border: the window is as wide as the work area, as high
// as the work area or the whole screen, and sits at the top-left corner.
bool WantsNoBorder(const QRect& window, const QRect& workArea, const QRect& screen);

// The header text while the window is dragged: left "x" top, for example "120x80".
QString DragPositionText(const QPoint& position);

}  // namespace dumpvakt
