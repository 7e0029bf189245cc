// A small on-screen keyboard docked at the bottom of the text editor: rows of keys with the
// Norwegian letters, a space bar, a back key and an enter key. Each key types into the text pane
// it is given, as if typed on the keyboard.
#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace dumpvakt {

class OnScreenKeyboard : public QWidget {
    Q_OBJECT
public:
    OnScreenKeyboard(QPlainTextEdit* target, QWidget* parent = nullptr);

private:
    void Press(const QString& key);
    QPlainTextEdit* target_;
    bool upper_ = false;
};

}  // namespace dumpvakt
