// TWebReaderSetupForm: the web reader's setup ("Oppsett av nettlesar"), a modal fixed-size frame
// made for each opening. It shows the home page, the maker's web address, whether links open in
// the program's own browser, the video-meeting link, the text to copy to the clipboard for it and
// whether Chrome is the video client; it reads the settings when shown and writes all six when it
// closes.
#pragma once

#include "tools/web_address.h"
#include "ui/dialog_form.h"

class QCheckBox;
class QLineEdit;

namespace dumpvakt {

class TWebReaderSetupForm : public TDialogForm {
    Q_OBJECT
public:
    explicit TWebReaderSetupForm(QWidget* parent = nullptr);

    QLineEdit* homepage = nullptr;
    QLineEdit* fpweb = nullptr;
    QCheckBox* standard = nullptr;
    QLineEdit* VideoLink = nullptr;
    QLineEdit* LinkText = nullptr;
    QCheckBox* Chrome = nullptr;

    WebReaderSetupValues Values() const;

protected:
    void FormShow() override;
    void FormClose() override;
};

// Opens the setup modally over `owner` and frees it afterwards.
void ShowWebReaderSetup(QWidget* owner = nullptr);

}  // namespace dumpvakt
