// TRegTextForm: the text-list editor, a fixed-size frame window ("Rediger tekstlinjer") with one
// multi-line edit that shows a recent-entry list (slots P0 .. P20 of the current section), one
// line per filled slot. Closing the window writes the lines back: slot i gets line i, the slots
// past the last line are emptied.
#pragma once

#include "ui/dialog_form.h"

class QPlainTextEdit;

namespace dumpvakt {

class TRegTextForm : public TDialogForm {
    Q_OBJECT
public:
    explicit TRegTextForm(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1 = nullptr;
    // The list's prefix.
    QString RegName;

protected:
    void FormShow() override;
    void FormClose() override;
};

// Opens the editor for the list `prefix` and waits until it is closed.
void EditTextList(const QString& prefix);

// Empties a recent-entry list: with k filled slots among 0 .. 20, slots 0 .. k-1 are written
// empty (lists without gaps are emptied completely).
void ClearTextList(const QString& prefix);

}  // namespace dumpvakt
