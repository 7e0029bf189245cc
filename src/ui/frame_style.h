// The look shared by the framework's windows: the Segoe UI font family (with the nearest free
// families where it is not installed), the desktop colours as Qt colours, and flat background
// fills for panels.
#pragma once

#include "environment/desktop_colours.h"

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace dumpvakt {

// Segoe UI at a pixel size ("16 px").
QFont FrameFontPixels(int pixelSize, const QString& family = QStringLiteral("Segoe UI"));
// Segoe UI at a point size (the menus' "font size 12").
QFont FrameFontPoints(qreal pointSize, const QString& family = QStringLiteral("Segoe UI"));

QColor ToQColor(const RgbColour& colour);

// Gives the widget a solid background of `colour` (and, when valid, the text colour).
void FillBackground(QWidget* widget, const QColor& colour, const QColor& text = QColor());

}  // namespace dumpvakt
