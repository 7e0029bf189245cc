// THttpDownloadForm: the small download window. While a transfer runs it shows the target file,
// a progress bar and the percentage; it is visible only during a transfer, and the person can
// close it then (which disconnects the transfer and makes it fail). It is not modal: the rest of
// the program stays usable. Only when another window is already modal for the whole program is
// it modal too, since it could not take the click that closes it otherwise. The transfer itself
// is the window's double-click handler, as the window was first built; a double-click while a
// transfer runs starts nothing, and so does any other way to a second transfer.
//
// FetchFile is the program's way to download one file: it uses the program's download window
// (making one for the call when there is none) and tells whether the file was put in place.
#pragma once

#include "server/http_client.h"
#include "ui/dialog_form.h"

class QLabel;
class QProgressBar;

namespace dumpvakt {

class THttpDownloadForm : public TDialogForm, private TransferListener {
    Q_OBJECT
public:
    explicit THttpDownloadForm(QWidget* parent = nullptr);
    ~THttpDownloadForm() override;

    // The program's download window, or null when none exists.
    static THttpDownloadForm* Instance();

    HttpClient IdHTTP1;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* LPercent = nullptr;
    QLabel* LFileName = nullptr;
    ImageButton* Image1 = nullptr;

    QString DownloadURL;   // the address being fetched
    QString DownloadFile;  // the full path of the target file
    qint64 DownLoadSize = 0;
    bool DownLoadResult = false;

    // The transfer of DownloadURL into DownloadFile; DownLoadResult tells whether it was put in
    // place. Failures are told in a message box. Ignored while a transfer runs.
    void FormDblClick();
    bool Transferring() const { return transferring_; }

protected:
    void FormClose() override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void BodyBegins(qint64 size) override;
    bool BodyProgress(qint64 received) override;
    void BodyEnds() override;

    bool transferring_ = false;
};

// The window's caption during a transfer.
QString DownloadWindowCaption();

// Downloads `address` (every blank sent as "%20") into `target` in the download window; true
// when the file was put in place. False at once while another transfer runs.
bool FetchFile(const QString& target, const QString& address);

}  // namespace dumpvakt
