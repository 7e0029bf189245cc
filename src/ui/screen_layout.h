// The monitors as the window framework sees them: each monitor's bounds and work area (the
// monitor without the task bar), in the platform's order, and which one is primary. "The work
// area" and "the screen" of the frame's rules are the primary monitor's; "the desktop" is the
// rectangle around all monitors. A plain value, so that the placement rules are pure functions
// that tests feed with any monitor arrangement.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

namespace dumpvakt {

struct MonitorInfo {
    QRect bounds;
    QRect workArea;
    // The task bar's height on this monitor: screen height minus work-area height.
    int TaskbarHeight() const { return bounds.height() - workArea.height(); }
};

struct ScreenLayout {
    QList<MonitorInfo> monitors;
    int primary = 0;

    const MonitorInfo& Primary() const { return monitors.at(primary); }
    QRect WorkArea() const { return Primary().workArea; }
    QRect Screen() const { return Primary().bounds; }
    QRect Desktop() const;
    // The index of the monitor that contains the point, else the nearest one.
    int NearestMonitor(const QPoint& point) const;
    // The index of the monitor that holds most of the rectangle, else the nearest one.
    int NearestMonitor(const QRect& rect) const;
};

// The monitors of the running platform (one 1920 x 1080 monitor when there is no screen).
ScreenLayout CurrentScreenLayout();

// Hands the real monitors to the environment layer: the desktop geometry that the settings'
// frame repair checks against, and the program-wide desktop bounds. Start-up calls it once the
// application object exists and before the settings file is opened.
void PublishDesktopGeometry();

}  // namespace dumpvakt
