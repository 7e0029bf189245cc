/*
 * Paints a placement button by hand: a rounded cream shape, darker while pressed or hovered. It
 * holds either the caption or a miniature screen whose filled part is area_ mapped from screen
 * fractions.
 */
#include "ui/placement_button.h"

#include <QPainter>

namespace dumpvakt {

namespace {

const QColor kCream(255, 248, 220);
const QColor kCreamDown(238, 224, 180);
const QColor kScreenEdge(70, 80, 70);
const QColor kArea(80, 96, 80);

}  // namespace

PlacementButton::PlacementButton(int tag, const QRectF& area, const QString& caption, QWidget* parent)
    : QAbstractButton(parent), tag_(tag), area_(area) {
    setText(caption);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("PlaceButton%1").arg(tag));
}

QSize PlacementButton::sizeHint() const {
    // A caption-only button fits its text plus 24 pixels; a screen button is a fixed 44 by 34.
    if (area_.isEmpty()) return QSize(fontMetrics().horizontalAdvance(text()) + 24, 34);
    return QSize(44, 34);
}

void PlacementButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel so the 1-pixel pen is not clipped at the widget's edge.
    const QRectF shape = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(kScreenEdge.lighter(160), 1));
    p.setBrush(isDown() || underMouse() ? kCreamDown : kCream);
    p.drawRoundedRect(shape, 7, 7);
    if (area_.isEmpty()) {
        p.setPen(Qt::black);
        p.drawText(shape, Qt::AlignCenter, text());
        return;
    }
    // A miniature screen with the button's area filled.
    const QRectF screen = shape.adjusted(7, 6, -7, -6);
    p.setPen(QPen(kScreenEdge, 1));
    p.setBrush(Qt::white);
    p.drawRect(screen);
    // Fractions scale to the miniature: on a 30-wide screen, an area with left 0.5 and width 0.5
    // fills from 15 pixels in, 15 wide.
    const QRectF filled(screen.left() + area_.left() * screen.width(), screen.top() + area_.top() * screen.height(),
                        area_.width() * screen.width(), area_.height() * screen.height());
    p.setPen(Qt::NoPen);
    p.setBrush(kArea);
    p.drawRect(filled.adjusted(1, 1, -1, -1));
}

}  // namespace dumpvakt
