/*
 * Placement rules as pure functions: each takes points and rectangles and returns a point,
 * rectangle, size, flag or text, reading no window or settings state.
 */
#include "ui/frame_geometry.h"

namespace dumpvakt {

QPoint RepairRememberedPosition(const QPoint& remembered, const DesktopBoundsRecord& bounds,
                                const QRect& windowMonitor, bool notAdjust) {
    QPoint position = remembered;
    if (notAdjust) return position;
    // Each axis is repaired on its own, e.g. x 5000 with MaxWidth 1920 moves to the monitor's left
    // edge while y stays.
    if (position.x() < bounds.MinLeft || position.x() > bounds.MaxWidth - 100) position.setX(windowMonitor.left());
    if (position.y() < bounds.MinTop || position.y() > bounds.MaxHeight - 30) position.setY(windowMonitor.top());
    return position;
}

QRect DefaultFramePlacement(const DefaultFrame& frame, const QRect& workArea) {
    // Example: a stored height of 0 with top 50 on a 1040 px high work area gives 990.
    const int height = frame.height < 56 ? workArea.height() - frame.top : frame.height;
    const int width = frame.width <= 200 ? workArea.width() - frame.left : frame.width;
    return QRect(frame.left, frame.top, width, height);
}

QSize EnforceSizeableMinimum(const QSize& size) {
    // The thresholds are not the replacements: a width of 150 becomes 400, while 250 is kept.
    return QSize(size.width() < 200 ? 400 : size.width(), size.height() < 55 ? 200 : size.height());
}

QPoint CenteredPosition(const QSize& window, const QRect& workArea) {
    return QPoint(workArea.left() + workArea.width() / 2 - window.width() / 2,
                  workArea.top() + workArea.height() / 2 - window.height() / 2);
}

// Exact equality, so a window one pixel smaller gives false.
bool FillsWorkArea(const QRect& window, const QRect& workArea) { return window == workArea; }

bool WantsNoBorder(const QRect& window, const QRect& workArea, const QRect& screen) {
    if (window.width() != workArea.width()) return false;
    if (window.height() != workArea.height() && window.height() != screen.height()) return false;
    // The top-left corner may match either the work area's corner or the screen's.
    return window.topLeft() == workArea.topLeft() || window.topLeft() == screen.topLeft();
}

QString DragPositionText(const QPoint& position) {
    return QStringLiteral("%1x%2").arg(position.x()).arg(position.y());
}

}  // namespace dumpvakt
