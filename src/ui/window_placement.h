// The window selector's placement rules as pure functions: where a placement button (by its tag)
// puts a window on a monitor, where a monitor button puts it, and where the selector itself
// stands next to the window it places.
#pragma once

#include "ui/screen_layout.h"

#include <QRect>
#include <QSize>

#include <optional>

namespace dumpvakt {

// The frame for placement tag 0 to 24 on the monitor (full screen, halves, centred, thirds,
// quarters, ninths; see the selector's buttons). H is the monitor's height, less its task bar
// when `keepTaskbar`. Nothing for any other tag: the window stays as it is.
std::optional<QRect> PlacementForTag(int tag, const MonitorInfo& monitor, bool keepTaskbar);

// A monitor button: the monitor's whole bounds, less the task bar's height when `keepTaskbar`.
QRect MonitorButtonFrame(const MonitorInfo& monitor, bool keepTaskbar);

// The selector's place: its right edge on the window's right edge and its top on the window's
// top, but lifted so that its bottom stays on the screen when it would reach below it.
QPoint SelectorPosition(const QSize& selector, const QRect& window, const QRect& screen);

}  // namespace dumpvakt
