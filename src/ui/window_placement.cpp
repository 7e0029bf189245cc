/*
 * Turns a monitor's bounds into window frames for the placement and monitor buttons, and finds the
 * selector's own position. It uses integer arithmetic only and never reads the screens.
 */
#include "ui/window_placement.h"

namespace dumpvakt {

std::optional<QRect> PlacementForTag(int tag, const MonitorInfo& monitor, bool keepTaskbar) {
    const int ML = monitor.bounds.left();
    const int MT = monitor.bounds.top();
    const int W = monitor.bounds.width();
    // With keepTaskbar, H is the work area's height. Bounds of 1920 x 1080 with a 1920 x 1040 work
    // area give H = 1040, and tag 5 then gives (240, 130, 1440, 780).
    const int H = keepTaskbar ? monitor.bounds.height() - monitor.TaskbarHeight() : monitor.bounds.height();
    switch (tag) {
    case 0: return QRect(ML, MT, W, H);
    case 1: return QRect(ML, MT, W, H / 2);
    case 2: return QRect(ML, MT + H / 2, W, H / 2);
    case 3: return QRect(ML, MT, W / 2, H);
    case 4: return QRect(ML + W / 2, MT, W / 2, H);
    case 5: return QRect(ML + W / 8, MT + H / 8, W - W / 4, H - H / 4);
    case 6:
    case 7:
    // Integer division: on a 1920-wide monitor each third is 640 wide, so tag 8 starts at x =
    // 1280.
    case 8: return QRect(ML + (tag - 6) * (W / 3), MT, W / 3, H);
    case 9:
    case 10:
    case 11: return QRect(ML, MT + (tag - 9) * (H / 3), W, H / 3);
    case 12: return QRect(ML, MT, W / 2, H / 2);
    case 13: return QRect(ML + W / 2, MT, W / 2, H / 2);
    case 14: return QRect(ML, MT + H / 2, W / 2, H / 2);
    case 15: return QRect(ML + W / 2, MT + H / 2, W / 2, H / 2);
    default: break;
    }
    if (tag >= 16 && tag <= 24) {
        // Tag 16 + 3r + c is the ninth in row r and column c.
        const int r = (tag - 16) / 3;
        const int c = (tag - 16) % 3;
        return QRect(ML + c * (W / 3), MT + r * (H / 3), W / 3, H / 3);
    }
    return std::nullopt;
}

QRect MonitorButtonFrame(const MonitorInfo& monitor, bool keepTaskbar) {
    QRect frame = monitor.bounds;
    if (keepTaskbar) frame.setHeight(frame.height() - monitor.TaskbarHeight());
    return frame;
}

QPoint SelectorPosition(const QSize& selector, const QRect& window, const QRect& screen) {
    // left + width is the pixel just past the window's right edge, so the right edges meet. A
    // window (100, 50, 800, 600) and a 300 x 400 selector give (600, 50); with the window's top at
    // 900 on a screen ending at 1080, y becomes 680.
    QPoint position(window.left() + window.width() - selector.width(), window.top());
    const int screenBottom = screen.top() + screen.height();
    if (position.y() + selector.height() > screenBottom) position.setY(screenBottom - selector.height());
    return position;
}

}  // namespace dumpvakt
