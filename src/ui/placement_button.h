// A button of the window selector: a cream rounded shape with either a miniature screen that
// shows the area the button gives the window, or a caption. The tag says which placement it is.
#pragma once

#include <QAbstractButton>
#include <QRectF>

namespace dumpvakt {

class PlacementButton : public QAbstractButton {
    Q_OBJECT
public:
    // `area` is the part of the screen the button stands for, in fractions of the screen
    // (an empty rectangle for a button that shows only its caption).
    PlacementButton(int tag, const QRectF& area, const QString& caption, QWidget* parent = nullptr);

    int Tag() const { return tag_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int tag_;
    QRectF area_;
};

}  // namespace dumpvakt
