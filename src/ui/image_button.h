// A picture that acts as a button: it shows a pixmap with the hand pointer, carries a tag, and
// emits clicked() when the left button is pressed and released over it.
#pragma once

#include <QLabel>

namespace dumpvakt {

class ImageButton : public QLabel {
    Q_OBJECT
public:
    explicit ImageButton(QWidget* parent = nullptr);

    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
    int tag_ = 0;
};

}  // namespace dumpvakt
