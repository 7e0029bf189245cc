// TWebReaderForm: the program's own browser window ("Vindhaug nettleser", or the "--caption"
// text), a sizeable frame with an address box (a sorted list of preset addresses; any address may
// be typed), a navigate button and the browser area. At most one exists: it is made on first
// use and freed when it closes. It opens at the start address that OpenWebPage leaves for it and
// refreshes its page each time it becomes active; the frame's gear opens the web reader setup.
//
// OpenWebPage is the program's way to open a web address: in this window when the person chose
// so in the setup and the program has its own browser, else in the desktop's default browser.
#pragma once

#include "ui/dialog_sizeable_form.h"

class QComboBox;
class QToolButton;

namespace dumpvakt {

class WebBrowserView;

class TWebReaderForm : public TDialogSizeableForm {
    Q_OBJECT
public:
    explicit TWebReaderForm(QWidget* parent = nullptr);
    ~TWebReaderForm() override;

    // The window, or null when none is open.
    static TWebReaderForm* Instance();

    QComboBox* Edit1 = nullptr;
    QToolButton* Button1 = nullptr;
    WebBrowserView* WebBrowser1 = nullptr;

    // The navigate button, Enter in the address box and a choice from its list: "http://" put in
    // front of an address without "://" in the box, then the box's address opened.
    void Button1Click();
    // The show step's navigation to the start address.
    void OpenStartAddress();

protected:
    void FormShow() override;
    void FormActivate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetupImageClick();
};

// The address the web reader opens when it is shown.
QString& WebReaderStartAddress();

// Creates the web reader when there is none and shows it (not modally); one that is already open
// goes to the start address.
void ShowWebReader();

// Opens `address` (Algorithm: empty is the maker's web site, "http://" in front when there is no
// "://") in the web reader or the default browser.
void OpenWebPage(const QString& address);

}  // namespace dumpvakt
