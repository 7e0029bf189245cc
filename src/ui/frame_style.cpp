/*
 * Builds the frame's fonts from a requested family followed by a fixed list of fallback families,
 * sized in pixels or in points. It also converts desktop RGB triples to QColor and gives widgets a
 * flat palette background. FamilyFont is the shared first step, and the size is set after it, so
 * the fallback list and weight carry over.
 */
#include "ui/frame_style.h"

#include <QPalette>
#include <QStringList>
#include <QWidget>

namespace dumpvakt {

namespace {

QFont FamilyFont(const QString& family) {
    QFont font;
    // The program was drawn for Segoe UI; on Linux the nearest free sans families stand in.
    font.setFamilies({family, QStringLiteral("Segoe UI"), QStringLiteral("Noto Sans"),
                      QStringLiteral("Open Sans"), QStringLiteral("DejaVu Sans")});
    // A family ending in " Light" also asks for the light weight, so the thin look survives when a
    // fallback family is used instead.
    if (family.endsWith(QStringLiteral(" Light"))) font.setWeight(QFont::Light);
    return font;
}

}  // namespace

QFont FrameFontPixels(int pixelSize, const QString& family) {
    QFont font = FamilyFont(family);
    font.setPixelSize(pixelSize);
    return font;
}

QFont FrameFontPoints(qreal pointSize, const QString& family) {
    QFont font = FamilyFont(family);
    font.setPointSizeF(pointSize);
    return font;
}

QColor ToQColor(const RgbColour& colour) { return QColor(colour.red, colour.green, colour.blue); }

void FillBackground(QWidget* widget, const QColor& colour, const QColor& text) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    // A default-constructed, invalid text colour leaves the text roles as they were.
    if (text.isValid()) {
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::Text, text);
    }
    widget->setPalette(palette);
    // Without auto-fill, a child widget does not paint the Window colour set above.
    widget->setAutoFillBackground(true);
}

}  // namespace dumpvakt
