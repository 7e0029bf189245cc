/*
 * Reads the monitors from the Qt screen list into a ScreenLayout and answers geometric questions
 * about it: the rectangle around all monitors, and which monitor contains a point, lies nearest to
 * it or holds most of a rectangle. CurrentScreenLayout always yields at least one monitor, so
 * callers can use NearestMonitor's result with monitors.at(). PublishDesktopGeometry hands the
 * same layout to the environment layer.
 */
#include "ui/screen_layout.h"

#include "environment/desktop_geometry.h"

#include <QGuiApplication>
#include <QScreen>

#include <climits>

namespace dumpvakt {

namespace {

// Squared distance from a point to the nearest point of a rectangle (0 inside it).
long long DistanceSquared(const QPoint& point, const QRect& rect) {
    // QRect::right() is left + width - 1, so a point at x = 2000, level with a monitor (0, 0,
    // 1920, 1080), gets dx = 81, dy = 0 and a squared distance of 6561.
    const long long dx = point.x() < rect.left() ? rect.left() - point.x()
                         : point.x() > rect.right() ? point.x() - rect.right() : 0;
    const long long dy = point.y() < rect.top() ? rect.top() - point.y()
                         : point.y() > rect.bottom() ? point.y() - rect.bottom() : 0;
    return dx * dx + dy * dy;
}

}  // namespace

QRect ScreenLayout::Desktop() const {
    QRect whole;
    // A default QRect is null and united() ignores null rectangles, so the first monitor starts
    // the union.
    for (const MonitorInfo& monitor : monitors) whole = whole.united(monitor.bounds);
    return whole;
}

int ScreenLayout::NearestMonitor(const QPoint& point) const {
    int best = 0;
    long long bestDistance = LLONG_MAX;
    for (int i = 0; i < monitors.size(); ++i) {
        const long long distance = DistanceSquared(point, monitors[i].bounds);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

int ScreenLayout::NearestMonitor(const QRect& rect) const {
    int best = -1;
    long long bestArea = 0;
    for (int i = 0; i < monitors.size(); ++i) {
        const QRect common = monitors[i].bounds.intersected(rect);
        const long long area = static_cast<long long>(common.width()) * common.height();
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    // With no overlap at all, for example a window wholly off every monitor, best stays -1 and the
    // rectangle's centre decides instead.
    return best >= 0 ? best : NearestMonitor(rect.center());
}

ScreenLayout CurrentScreenLayout() {
    ScreenLayout layout;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens) layout.monitors.append({screen->geometry(), screen->availableGeometry()});
    if (layout.monitors.isEmpty()) {
        layout.monitors.append({QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080)});
        return layout;
    }
    // indexOf gives -1 when the primary screen is not in the list; the first monitor then counts
    // as primary.
    const int primary = screens.indexOf(QGuiApplication::primaryScreen());
    layout.primary = primary < 0 ? 0 : primary;
    return layout;
}

void PublishDesktopGeometry() {
    const ScreenLayout layout = CurrentScreenLayout();
    DesktopGeometry geometry;
    for (const MonitorInfo& monitor : layout.monitors) geometry.monitors.append(monitor.bounds);
    geometry.primaryWorkArea = layout.WorkArea();
    SetDesktopGeometry(geometry);
    DesktopBounds() = ComputeDesktopBounds(geometry.monitors);
}

}  // namespace dumpvakt
