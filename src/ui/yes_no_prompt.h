// TJaNeiForm: the yes/no prompt. A borderless window in the message colour with the question
// and the buttons "&Ja" and "&Nei"; the preset answer has the focus, so Enter takes it, and Esc
// answers no. It opens centred on the active window (or the desktop) and stays on the desktop.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace dumpvakt {

class TJaNeiForm : public QDialog {
    Q_OBJECT
public:
    TJaNeiForm(const QString& question, bool defaultYes, QWidget* parent = nullptr);

    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* JaKnapp = nullptr;
    QPushButton* NeiKnapp = nullptr;
    // The answer: the button last chosen, or the preset answer.
    bool InnBo = false;

    // The centre around which the window is placed when it is shown.
    QPoint Anchor() const { return anchor_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayOut();
    QPoint anchor_;
};

// Asks the question and waits for the answer; true for yes.
bool YesNoPrompt(const QString& question, bool defaultYes);

}  // namespace dumpvakt
