/*
 * Builds the server window: a TDialogForm holding a picture drawn in code and a word-wrapping
 * message label, and exposes it through ValidationServerWindow so the shared server code can show
 * it, hide it and write to it. Showing and closing pass through FormShow and FormClose, which run
 * the base handler first and then the show or close step. InstallServerWindowFactory registers a
 * factory that builds the window only in a widget application and frees it when the application is
 * about to quit.
 */
#include "server/forms/sql_form.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "server/server_window.h"

namespace dumpvakt {

namespace {

const QSize kDesignSize(420, 300);
const QSize kCatSize(96, 96);

// The green cat of the maker's logo, drawn in code: a round head with two ears and two eyes.
QPixmap DrawGreenCat(const QSize& size) {
    // A transparent fill leaves the corners outside the head see-through.
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width();
    const qreal h = size.height();
    const QColor green(46, 139, 87);

    // Each moveTo starts a separate triangle, and filling closes it. With a size of 96, the left
    // ear runs from (17.28, 43.2) to (21.12, 7.68) to (43.2, 28.8).
    QPainterPath ears;
    ears.moveTo(w * 0.18, h * 0.45);
    ears.lineTo(w * 0.22, h * 0.08);
    ears.lineTo(w * 0.45, h * 0.30);
    ears.moveTo(w * 0.82, h * 0.45);
    ears.lineTo(w * 0.78, h * 0.08);
    ears.lineTo(w * 0.55, h * 0.30);
    painter.setPen(Qt::NoPen);
    painter.setBrush(green);
    painter.drawPath(ears);
    // The head is drawn after the ears, so it covers their bases.
    painter.drawEllipse(QRectF(w * 0.12, h * 0.22, w * 0.76, h * 0.70));

    painter.setBrush(QColor(250, 240, 120));
    // The eyes mirror each other: the left eye ends at 0.42 of the width, which is the right eye's
    // distance from the right edge.
    painter.drawEllipse(QRectF(w * 0.30, h * 0.45, w * 0.12, h * 0.12));
    painter.drawEllipse(QRectF(w * 0.58, h * 0.45, w * 0.12, h * 0.12));
    return pixmap;
}

}  // namespace

TSQLform::TSQLform(QWidget* parent) : TDialogForm(QStringLiteral("SQLform"), kDesignSize, parent) {
    HeaderLabel->setText(QStringLiteral("SQLform"));
    setWindowTitle(QStringLiteral("SQLform"));

    auto* layout = new QVBoxLayout(ClientPanel);
    layout->setContentsMargins(16, 8, 16, 8);

    GreenCat = new QLabel(ClientPanel);
    GreenCat->setObjectName(QStringLiteral("GreenCat"));
    GreenCat->setPixmap(DrawGreenCat(kCatSize));
    GreenCat->setAlignment(Qt::AlignCenter);
    layout->addWidget(GreenCat);

    MessageLabel = new QLabel(QStringLiteral("Koplar til Vindhaug, vent litt ....."), ClientPanel);
    MessageLabel->setObjectName(QStringLiteral("MessageLabel"));
    MessageLabel->setAlignment(Qt::AlignCenter);
    MessageLabel->setWordWrap(true);
    layout->addWidget(MessageLabel, 1);
}

TSQLform::~TSQLform() = default;

// The window can be freed only while an application object exists.
bool TSQLform::CanBeFreedNow() const { return QCoreApplication::instance() != nullptr; }

void TSQLform::FormShow() {
    TDialogForm::FormShow();
    ShowStep();
}

void TSQLform::FormClose() {
    TDialogForm::FormClose();
    CloseStep();
}

void TSQLform::ShowWindow() {
    // Not modal: the window stays beside the one that opened it. Its show step runs from
    // FormShow when it becomes visible.
    show();
}

void TSQLform::HideWindow() { close(); }

bool TSQLform::WindowShown() const { return isVisible(); }

void TSQLform::ShowMessageText(const QString& text) {
    MessageLabel->setText(text);
    // Paints at once instead of waiting for the event loop to reach the label.
    repaint();
}

void InstallServerWindowFactory() {
    SetServerWindowFactory([]() -> std::unique_ptr<ValidationServerWindow> {
        // The cast fails when only a QCoreApplication exists, so a run without widgets gets no
        // window.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
        return std::make_unique<TSQLform>();
    });
    // The hook is made only when an application exists at the time of the call. Using the
    // application as context ties the connection to its lifetime.
    if (QCoreApplication* application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, application, [] { FreeServerWindow(); });
}

}  // namespace dumpvakt
