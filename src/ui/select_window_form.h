// TSelectWindowForm: the window selector, a small always-on-top panel of buttons that places a
// sizeable window on the screen (whole monitor, halves, thirds, quarters, ninths, a centred
// area, four fixed sizes, rotated by 90 degrees, or the shared default frame, which
// "Lagre som standard" stores). Its background is transparent, so only the buttons show. It
// closes as soon as a placement is chosen; the monitor buttons leave it open.
#pragma once

#include <QDialog>
#include <QPointer>

class QPushButton;

namespace dumpvakt {

class TWindowFrameList;

class TSelectWindowForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelectWindowForm(QWidget* parent = nullptr);

    // The window to place.
    void SetResizeForm(QWidget* window);

    TWindowFrameList* WindowFrameList1 = nullptr;
    QWidget* Panel6 = nullptr;
    QPushButton* Panel4 = nullptr;   // "1024x768"
    QPushButton* Panel1 = nullptr;   // "1366x768"
    QPushButton* Panel2 = nullptr;   // "1600x900"
    QPushButton* Panel3 = nullptr;   // "1920x1080"
    QPushButton* Panel5 = nullptr;   // "Roter 90°"
    QPushButton* Button1 = nullptr;  // "Lagre som standard"

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FixedSizeClick(const QSize& size);
    void RotateClick();
    void SaveAsDefaultClick();
};

// Opens the selector for `window`: its right edge on the window's right edge and its top on the
// window's top (lifted to stay on the screen), modal; it is destroyed when it closes.
void OpenWindowSelector(QWidget* window);

}  // namespace dumpvakt
