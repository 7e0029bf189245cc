/*
 * A small dialog that downloads one file while showing its name and progress. FetchFile fills the
 * form's address and target, then calls FormDblClick. FormDblClick runs TransferToFile with the
 * form as the listener, so BodyBegins, BodyProgress and BodyEnds drive the bar and close the form.
 * A flag stops a second transfer while one runs. The first form constructed is registered as the
 * program's instance.
 */
#include "server/forms/http_download_form.h"

#include "environment/reporter.h"
#include "environment/settings.h"
#include "server/download_server.h"
#include "server/file_transfer.h"
#include "ui/frame_images.h"
#include "ui/image_button.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include <memory>

namespace dumpvakt {

namespace {

// The progress bar counts in steps of a thousandth, whatever the size of the file.
constexpr int kBarSteps = 1000;

// A QPointer reads null once its form is destroyed, so FetchFile then creates a fresh form.
QPointer<THttpDownloadForm>& ProgramDownloadForm() {
    static QPointer<THttpDownloadForm> form;
    return form;
}

// Whether a window other than `self` is on screen and modal for the whole program; it would block
// a window that is not modal itself.
bool ApplicationModalWindowShown(const QWidget* self) {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != self && window->isVisible() && window->windowModality() == Qt::ApplicationModal) return true;
    return false;
}

// Clears a flag when the scope ends, however it ends.
class FlagScope {
public:
    // The flag is set on construction as well, so it is true exactly for the scope's lifetime.
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    // Copying is deleted so that no second object can clear the same flag early.
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

}  // namespace

QString DownloadWindowCaption() {
    return QStringLiteral("qUpdate ") + kSettingsVersion + QStringLiteral(" (") + kSettingsBuild + u')';
}

THttpDownloadForm::THttpDownloadForm(QWidget* parent)
    : TDialogForm(QStringLiteral("HttpDownloadForm"), QSize(460, 190), parent) {
    setWindowTitle(QStringLiteral("Laster ned ....."));
    HeaderLabel->setText(QStringLiteral("Laster ned . . . "));

    Image1 = new ImageButton(Headerpanel);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(55, 55);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(DrawFrameImage(FrameImage::Cancel, QSize(32, 32), QColor(90, 90, 90)));
    static_cast<QHBoxLayout*>(Headerpanel->layout())->addWidget(Image1);
    // Clicking the cancel image closes the window.
    connect(Image1, &ImageButton::clicked, this, [this] { close(); });

    auto* layout = new QVBoxLayout(ClientPanel);
    layout->setContentsMargins(16, 10, 16, 12);
    LFileName = new QLabel(ClientPanel);
    LFileName->setObjectName(QStringLiteral("LFileName"));
    LFileName->setAlignment(Qt::AlignCenter);
    LFileName->setWordWrap(true);
    ProgressBar1 = new QProgressBar(ClientPanel);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, kBarSteps);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    LPercent = new QLabel(QStringLiteral("0%"), ClientPanel);
    LPercent->setObjectName(QStringLiteral("LPercent"));
    LPercent->setAlignment(Qt::AlignCenter);
    layout->addWidget(LFileName, 1);
    layout->addWidget(ProgressBar1);
    layout->addWidget(LPercent);

    // Only the first form constructed becomes the instance; later ones are not registered.
    if (!ProgramDownloadForm()) ProgramDownloadForm() = this;
}

THttpDownloadForm::~THttpDownloadForm() = default;

THttpDownloadForm* THttpDownloadForm::Instance() { return ProgramDownloadForm(); }

void THttpDownloadForm::FormDblClick() {
    // A double click or FetchFile call that arrives while a transfer runs returns at once, leaving
    // DownLoadResult as it is.
    if (transferring_) return;
    const FlagScope running(transferring_);
    // The target is copied before the transfer, so the path in use does not change if DownloadFile
    // is reassigned meanwhile.
    const QString target = DownloadFile;
    setWindowTitle(DownloadWindowCaption());
    DownLoadResult = false;
    DownLoadSize = 0;
    // Modality is chosen only while the window is hidden. If another application-modal window is
    // up, this one must be application-modal too, or that window would block it.
    if (!isVisible())
        setWindowModality(ApplicationModalWindowShown(this) ? Qt::ApplicationModal : Qt::NonModal);
    show();
    raise();
    LFileName->setText(DownloadFile);
    LPercent->setText(QStringLiteral("0%"));
    // The bar's range is reset before each transfer, since BodyBegins may have set an empty range
    // for an unknown size.
    ProgressBar1->setRange(0, kBarSteps);
    ProgressBar1->setValue(0);

    TransferOutcome outcome;
    {
        const BusyPointer busy;
        outcome = TransferToFile(IdHTTP1, DownloadURL, target, this);
    }
    // On failure the message is shown before the window closes, and DownLoadResult stays false.
    if (!outcome.placed) {
        CurrentReporter().ShowMessage(outcome.message);
        close();
        return;
    }
    // On success the window is not closed here; closing is left to BodyEnds.
    DownLoadResult = true;
}

void THttpDownloadForm::FormClose() {
    TDialogForm::FormClose();
    IdHTTP1.Disconnect();
}

void THttpDownloadForm::mouseDoubleClickEvent(QMouseEvent* event) {
    TDialogForm::mouseDoubleClickEvent(event);
    // The base handler runs first, then the transfer starts.
    FormDblClick();
}

void THttpDownloadForm::BodyBegins(qint64 size) {
    // The announced size is kept so that BodyProgress can scale to it. A size of 0 or less turns
    // the progress text off there.
    DownLoadSize = size;
    // An unknown size shows a moving bar.
    ProgressBar1->setRange(0, size > 0 ? kBarSteps : 0);
    ProgressBar1->setValue(0);
}

bool THttpDownloadForm::BodyProgress(qint64 received) {
    if (DownLoadSize > 0) {
        // Received bytes are capped at the size for the bar. For example, 250 of 1000 bytes gives
        // bar value 250 and "25%".
        ProgressBar1->setValue(static_cast<int>(qMin<qint64>(received, DownLoadSize) * kBarSteps / DownLoadSize));
        LPercent->setText(QString::number(received * 100 / DownLoadSize) + u'%');
    }
    // repaint, not update, draws the bar within this call.
    repaint();
    // Returns true on every call.
    return true;
}

void THttpDownloadForm::BodyEnds() { close(); }

bool FetchFile(const QString& target, const QString& address) {
    THttpDownloadForm* window = THttpDownloadForm::Instance();
    // A form created here is destroyed when FetchFile returns, while an already registered
    // instance is kept.
    std::unique_ptr<THttpDownloadForm> created;
    if (!window) {
        created = std::make_unique<THttpDownloadForm>();
        window = created.get();
    }
    // A running transfer makes this call return false at once, without changing the address or
    // target.
    if (window->Transferring()) return false;
    window->DownloadURL = WithBlanksEscaped(address);
    window->DownloadFile = target;
    window->FormDblClick();
    // The result is false whenever the transfer failed, and true only when the target was placed.
    return window->DownLoadResult;
}

}  // namespace dumpvakt
