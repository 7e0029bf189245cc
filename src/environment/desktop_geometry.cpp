/*
 * Computes bounds from a monitor list and keeps two process-wide records in function-local
 * statics. The geometry starts as one 1920 x 1080 monitor with the same work area, and
 * SetDesktopGeometry replaces it whole. The bounds record starts all zero.
 */
#include "environment/desktop_geometry.h"

#include <cstdlib>

namespace dumpvakt {

DesktopBoundsRecord ComputeDesktopBounds(const QList<QRect>& monitors) {
    DesktopBoundsRecord b;
    for (const QRect& m : monitors) {
        b.MinLeft = std::min(b.MinLeft, m.left());
        b.MinTop = std::min(b.MinTop, m.top());
        // A monitor at left -1920 with width 1920 gives 0, not above a start of 0, so it does not
        // count; one at left 0 with width 2560 counts.
        if (m.width() - std::abs(m.left()) > b.MaxWidth) b.MaxWidth = m.width();
        if (m.height() - std::abs(m.top()) > b.MaxHeight) b.MaxHeight = m.height();
    }
    return b;
}

QRect DesktopGeometry::WholeDesktop() const {
    QRect whole;
    // A default QRect is null, and uniting with a null rectangle returns the other, so the first
    // monitor starts the union; no monitors give a null rectangle.
    for (const QRect& m : monitors) whole = whole.united(m);
    return whole;
}

namespace {
DesktopGeometry& Geometry() {
    static DesktopGeometry geometry{{QRect(0, 0, 1920, 1080)}, QRect(0, 0, 1920, 1080)};
    return geometry;
}
}  // namespace

const DesktopGeometry& CurrentDesktopGeometry() { return Geometry(); }
void SetDesktopGeometry(const DesktopGeometry& geometry) { Geometry() = geometry; }

DesktopBoundsRecord& DesktopBounds() {
    static DesktopBoundsRecord bounds;
    return bounds;
}

}  // namespace dumpvakt
