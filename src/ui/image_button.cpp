/*
 * Turns a label into a click target: a left press arms pressed_, and a release emits clicked()
 * only when armed, left-button and inside the label.
 */
#include "ui/image_button.h"

#include <QMouseEvent>

namespace dumpvakt {

ImageButton::ImageButton(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
    setAlignment(Qt::AlignCenter);
}

void ImageButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressed_ = true;
    event->accept();
}

void ImageButton::mouseReleaseEvent(QMouseEvent* event) {
    // Cleared before the test, so any release ends the press.
    const bool wasPressed = pressed_;
    pressed_ = false;
    event->accept();
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

}  // namespace dumpvakt
