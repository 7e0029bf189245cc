/*
 * Builds the program's single browser window and decides whether OpenWebPage uses it or the
 * desktop. The address box and navigate button are inserted into the frame's header after its
 * text, and the browser fills the client panel. The first window made is remembered through a
 * QPointer, which turns null once the window deletes itself after it finishes, so ShowWebReader
 * then makes a new one. WebReaderStartAddress is the hand-off: OpenWebPage writes it, and the
 * window navigates there in its show step or when ShowWebReader finds it already open.
 */
#include "tools/forms/web_reader_form.h"

#include "environment/program_state.h"
#include "environment/shell_open.h"
#include "tools/forms/web_browser_view.h"
#include "tools/forms/web_reader_setup_form.h"
#include "tools/web_address.h"
#include "ui/frame_images.h"
#include "ui/frame_style.h"
#include "ui/image_button.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace dumpvakt {

namespace {

QPointer<TWebReaderForm>& TheWebReader() {
    // A QPointer, so Instance returns null after the closed window has deleted itself, instead of
    // a dangling pointer.
    static QPointer<TWebReaderForm> form;
    return form;
}

// The navigate button's arrow.
QIcon ArrowIcon() {
    // Three white strokes on a transparent 24-pixel square: a shaft across the middle and two
    // barbs that meet at its right end.
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(4, 12), QPointF(20, 12));
    painter.drawLine(QPointF(13, 5), QPointF(20, 12));
    painter.drawLine(QPointF(13, 19), QPointF(20, 12));
    return QIcon(picture);
}

}  // namespace

QString& WebReaderStartAddress() {
    static QString address;
    return address;
}

TWebReaderForm::TWebReaderForm(QWidget* parent)
    : TDialogSizeableForm(QStringLiteral("WebReaderForm"), QSize(1000, 700), parent) {
    const QString caption = CaptionArgument().isEmpty() ? QStringLiteral("Vindhaug nettleser") : CaptionArgument();
    HeaderLabel->setText(caption);
    setWindowTitle(caption);

    // The address box and its button sit in the header, after the header text.
    auto* header = static_cast<QHBoxLayout*>(Headerpanel->layout());
    Edit1 = new QComboBox(Headerpanel);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEditable(true);
    // NoInsert keeps typed addresses out of the preset list; the typed text still navigates.
    Edit1->setInsertPolicy(QComboBox::NoInsert);
    Edit1->addItems(PresetWebAddresses());
    Edit1->setMinimumWidth(420);
    Edit1->setFont(FrameFontPixels(16));
    // The filter sees Enter on the line edit before the combo box or the dialog handles it; see
    // eventFilter.
    Edit1->lineEdit()->installEventFilter(this);
    Button1 = new QToolButton(Headerpanel);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setIcon(ArrowIcon());
    Button1->setIconSize(QSize(24, 24));
    Button1->setAutoRaise(true);
    // Inserting right after HeaderLabel keeps any widgets that follow the header text after the
    // new ones. The stretch of 2 lets the box take the spare width.
    const int at = header->indexOf(HeaderLabel) + 1;
    header->insertWidget(at, Edit1, 2);
    header->insertWidget(at + 1, Button1);
    header->insertSpacing(at + 2, 8);

    auto* layout = new QVBoxLayout(ClientPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    WebBrowser1 = new WebBrowserView(ClientPanel);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    layout->addWidget(WebBrowser1);

    connect(Button1, &QToolButton::clicked, this, [this] { Button1Click(); });
    // activated fires on a choice from the list, which navigates as well.
    connect(Edit1, &QComboBox::activated, this, [this] { Button1Click(); });
    connect(SetupImage, &ImageButton::clicked, this, [this] { SetupImageClick(); });
    // Each window frees itself when it finishes, which also nulls the QPointer.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
    // Only the first window is recorded; one made while it still lives is not.
    if (!TheWebReader()) TheWebReader() = this;
}

TWebReaderForm::~TWebReaderForm() = default;

TWebReaderForm* TWebReaderForm::Instance() { return TheWebReader(); }

void TWebReaderForm::Button1Click() {
    // The completed address is written back into the box, so the box shows what was opened.
    const QString address = AddressForNavigation(Edit1->currentText());
    Edit1->setEditText(address);
    WebBrowser1->Navigate(address);
}

void TWebReaderForm::OpenStartAddress() {
    const QString address = StartAddressForShow(WebReaderStartAddress());
    Edit1->setEditText(address);
    WebBrowser1->Navigate(address);
}

void TWebReaderForm::FormShow() {
    TDialogSizeableForm::FormShow();
    OpenStartAddress();
}

void TWebReaderForm::FormActivate() {
    TDialogSizeableForm::FormActivate();
    // Each activation reloads the current page; with the default browser Refresh does nothing.
    WebBrowser1->Refresh();
}

bool TWebReaderForm::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the address box navigates, whether or not the text is one of the list's.
    if (watched == Edit1->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Button1Click();
            // Returning true swallows the key, so the dialog does not also act on Enter.
            return true;
        }
    }
    return TDialogSizeableForm::eventFilter(watched, event);
}

void TWebReaderForm::SetupImageClick() { ShowWebReaderSetup(this); }

void ShowWebReader() {
    TWebReaderForm* form = TWebReaderForm::Instance();
    // When there is no window, or the last one was freed, a new one is made; its show step opens
    // the start address.
    if (!form) form = new TWebReaderForm();
    if (form->isVisible()) {
        // An open window gets no new show step, so it navigates here before it is brought to the
        // front.
        form->OpenStartAddress();
        form->raise();
        form->activateWindow();
        return;
    }
    form->show();
}

void OpenWebPage(const QString& address) {
    const QString page = WebPageAddress(address);
    // Both conditions must hold: the setup choice and a build with its own browser. Otherwise the
    // desktop's default browser opens the address.
    if (OwnWebReaderChosen() && OwnBrowserBuilt()) {
        WebReaderStartAddress() = page;
        ShowWebReader();
        return;
    }
    ShellOpen(page);
}

}  // namespace dumpvakt
