// TInputForm: the input prompt, a fixed-size frame window with the question in its header, an
// edit field with a drop-down of earlier answers (the list "InputStr") and the button "O&k"
// (Enter presses it). Questions about a password or a card code are masked: the field hides what
// is typed and nothing of the answer is stored. Otherwise a confirmed answer becomes
// "LastInputStr", the preset of the next prompt without a default, and joins the history.
#pragma once

#include "ui/dialog_form.h"

class QComboBox;
class QPushButton;

namespace dumpvakt {

class TInputForm : public TDialogForm {
    Q_OBJECT
public:
    // Builds the prompt for the question and its default (after the "LastInputStr" and "BLANK"
    // rules); `forceMasked` masks it whatever the question says.
    TInputForm(const QString& question, const QString& defaultValue, bool forceMasked = false,
               QWidget* parent = nullptr);

    QComboBox* Edit1 = nullptr;
    QPushButton* BitBtn1 = nullptr;

    bool Masked() const { return masked_; }
    bool Confirmed() const { return confirmed_; }
    // The prompt's answer as the rules give it: the typed text in masked mode, else the
    // confirmed text or empty after a cancel.
    QString Answer() const;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    bool masked_ = false;
    bool confirmed_ = false;
};

struct InputPromptResult {
    QString text;
    bool confirmed = false;
};

// Asks the question; see TInputForm.
InputPromptResult RunInputPrompt(const QString& question, const QString& defaultValue, bool forceMasked = false);
// The prompt's plain form: the answer text (see TInputForm::Answer).
QString InputPrompt(const QString& question, const QString& defaultValue = QString());

// The last answer of the input prompt (empty at start and after a cancel).
QString& LastInputAnswer();

}  // namespace dumpvakt
