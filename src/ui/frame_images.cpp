/*
 * Draws each frame picture with QPainter into a transparent pixmap of the requested size, in one
 * colour. Every shape scales with the shorter side s, so the same code serves the 17, 20, 26, 34
 * and 40 px pictures. Outlines use a round-capped pen, filled shapes the brush set to the same
 * colour, and the gear is built by a helper that fills a path with that brush.
 */
#include "ui/frame_images.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace dumpvakt {

namespace {

void DrawGear(QPainter& p, const QRectF& box) {
    const QPointF centre = box.center();
    const qreal outer = box.width() * 0.46;
    const qreal inner = box.width() * 0.34;
    QPainterPath gear;
    const int teeth = 8;
    // Sixteen steps each span π/8 of the circle; even steps are teeth at 0.46 of the box width and
    // odd steps gaps at 0.34, joined into one closed outline.
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal radius = (i % 2 == 0) ? outer : inner;
        // The -0.5 centres step i on the angle i·π/8, so tooth 0 points straight right.
        const qreal a0 = (i - 0.5) * M_PI / teeth;
        const qreal a1 = (i + 0.5) * M_PI / teeth;
        const QPointF from(centre.x() + radius * qCos(a0), centre.y() + radius * qSin(a0));
        const QPointF to(centre.x() + radius * qCos(a1), centre.y() + radius * qSin(a1));
        if (i == 0) gear.moveTo(from); else gear.lineTo(from);
        gear.lineTo(to);
    }
    gear.closeSubpath();
    gear.addEllipse(centre, box.width() * 0.14, box.width() * 0.14);
    // The odd-even rule turns the centre circle into a hole instead of filling it.
    gear.setFillRule(Qt::OddEvenFill);
    p.setPen(Qt::NoPen);
    // The pen is switched off so the gear is only filled, with the brush the caller set to the
    // colour.
    p.fillPath(gear, p.brush());
}

}  // namespace

QPixmap DrawFrameImage(FrameImage image, const QSize& size, const QColor& colour) {
    QPixmap pixmap(size);
    // The transparent fill leaves everything outside the drawn shape showing the widget's
    // background.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal s = qMin(w, h);
    // Every picture is drawn in a centred square with a margin of a fifth of its side.
    const QRectF box((w - s) / 2 + s * 0.2, (h - s) / 2 + s * 0.2, s * 0.6, s * 0.6);
    // The pen is s/14 wide but never thinner than 1.5, e.g. about 2.9 at 40 px and 1.5 at 17 px.
    QPen pen(colour, qMax<qreal>(1.5, s / 14.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // The brush defaults to the colour for filled shapes; the outlined pictures clear it before
    // drawing.
    p.setBrush(colour);

    switch (image) {
    case FrameImage::Close:
        p.drawLine(box.topLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomLeft());
        break;
    case FrameImage::Menu:
        for (int i = 0; i < 3; ++i) {
            // Three bars at 15, 50 and 85 percent of the box height.
            const qreal y = box.top() + box.height() * (0.15 + 0.35 * i);
            p.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
        }
        break;
    case FrameImage::Minimize:
        p.drawLine(QPointF(box.left(), box.bottom()), QPointF(box.right(), box.bottom()));
        break;
    case FrameImage::Maximize:
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
        p.drawLine(QPointF(box.left(), box.top() + s * 0.08), QPointF(box.right(), box.top() + s * 0.08));
        break;
    case FrameImage::Setup:
        // The gear's box grows by 0.1 s on each side, e.g. to 32 px square in a 40 px picture, so
        // it stands larger than the other pictures.
        DrawGear(p, box.adjusted(-s * 0.1, -s * 0.1, s * 0.1, s * 0.1));
        break;
    case FrameImage::Back: {
        p.setBrush(Qt::NoBrush);
        // A ring 0.12 s outside the box around a left-pointing arrow whose arms are a quarter of
        // the ring's width.
        const QRectF ring = box.adjusted(-s * 0.12, -s * 0.12, s * 0.12, s * 0.12);
        p.drawEllipse(ring);
        const QPointF c = ring.center();
        const qreal a = ring.width() * 0.25;
        p.drawLine(QPointF(c.x() - a, c.y()), QPointF(c.x() + a, c.y()));
        p.drawLine(QPointF(c.x() - a, c.y()), QPointF(c.x(), c.y() - a));
        p.drawLine(QPointF(c.x() - a, c.y()), QPointF(c.x(), c.y() + a));
        break;
    }
    case FrameImage::NextMenu: {
        QPainterPath arrow;
        arrow.moveTo(box.left() + box.width() * 0.25, box.top());
        // A filled triangle pointing right, drawn without a pen so it has no stroke.
        arrow.lineTo(box.right(), box.center().y());
        arrow.lineTo(box.left() + box.width() * 0.25, box.bottom());
        arrow.closeSubpath();
        p.setPen(Qt::NoPen);
        p.fillPath(arrow, colour);
        break;
    }
    case FrameImage::Apply:
        p.setBrush(Qt::NoBrush);
        // A tick mark whose bend lies at 38 percent of the box width on the bottom edge.
        p.drawPolyline(QPolygonF({QPointF(box.left(), box.center().y()),
                                  QPointF(box.left() + box.width() * 0.38, box.bottom()),
                                  QPointF(box.right(), box.top())}));
        break;
    case FrameImage::Cancel: {
        p.setBrush(Qt::NoBrush);
        const QRectF ring = box.adjusted(-s * 0.12, -s * 0.12, s * 0.12, s * 0.12);
        p.drawEllipse(ring);
        // A cross 0.1 s inside the box, set within the same ring as the back picture.
        p.drawLine(box.adjusted(s * 0.1, s * 0.1, -s * 0.1, -s * 0.1).topLeft(),
                   box.adjusted(s * 0.1, s * 0.1, -s * 0.1, -s * 0.1).bottomRight());
        p.drawLine(box.adjusted(s * 0.1, s * 0.1, -s * 0.1, -s * 0.1).topRight(),
                   box.adjusted(s * 0.1, s * 0.1, -s * 0.1, -s * 0.1).bottomLeft());
        break;
    }
    case FrameImage::Print: {
        p.setBrush(Qt::NoBrush);
        // A printer: rounded body in the middle, paper outline above it and a filled sheet below
        // that overlaps the body.
        const QRectF body(box.left(), box.top() + box.height() * 0.3, box.width(), box.height() * 0.45);
        p.drawRoundedRect(body, s * 0.04, s * 0.04);
        p.drawRect(QRectF(box.left() + box.width() * 0.2, box.top(), box.width() * 0.6, box.height() * 0.3));
        p.setBrush(colour);
        p.drawRect(QRectF(box.left() + box.width() * 0.2, box.top() + box.height() * 0.65, box.width() * 0.6,
                          box.height() * 0.35));
        break;
    }
    case FrameImage::Database: {
        p.setBrush(Qt::NoBrush);
        const qreal ry = box.height() * 0.15;
        p.drawEllipse(QRectF(box.left(), box.top(), box.width(), 2 * ry));
        p.drawLine(QPointF(box.left(), box.top() + ry), QPointF(box.left(), box.bottom() - ry));
        p.drawLine(QPointF(box.right(), box.top() + ry), QPointF(box.right(), box.bottom() - ry));
        // Qt arc angles are in sixteenths of a degree; starting at 180 and spanning 180 draws the
        // lower half, giving the cylinder's bottom edge and its middle band.
        p.drawArc(QRectF(box.left(), box.bottom() - 2 * ry, box.width(), 2 * ry), 180 * 16, 180 * 16);
        p.drawArc(QRectF(box.left(), box.center().y() - ry, box.width(), 2 * ry), 180 * 16, 180 * 16);
        break;
    }
    case FrameImage::SaveFile: {
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, s * 0.04, s * 0.04);
        // A disk: rounded outline, shutter at the top and a filled label at the bottom.
        p.drawRect(QRectF(box.left() + box.width() * 0.2, box.top(), box.width() * 0.55, box.height() * 0.32));
        p.setBrush(colour);
        p.drawRect(QRectF(box.left() + box.width() * 0.18, box.top() + box.height() * 0.55, box.width() * 0.64,
                          box.height() * 0.45));
        break;
    }
    case FrameImage::Mail: {
        p.setBrush(Qt::NoBrush);
        const QRectF envelope(box.left(), box.top() + box.height() * 0.15, box.width(), box.height() * 0.7);
        p.drawRect(envelope);
        // The envelope's flap is a V whose point lies at 55 percent of the envelope's height.
        p.drawLine(envelope.topLeft(), QPointF(envelope.center().x(), envelope.top() + envelope.height() * 0.55));
        p.drawLine(QPointF(envelope.center().x(), envelope.top() + envelope.height() * 0.55), envelope.topRight());
        break;
    }
    }
    return pixmap;
}

}  // namespace dumpvakt
