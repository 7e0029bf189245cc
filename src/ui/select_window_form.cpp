/*
 * Builds the window selector dialog: the frame list on the left and a column of fixed-size, rotate
 * and save-as-default buttons on the right. Each of those buttons changes the target window and
 * then accepts the dialog. The target reaches the frame list through SetResizeForm before the
 * dialog is shown. OpenWindowSelector sets it, moves the dialog beside the window and runs it
 * modally. The show event then passes the dialog's final position to the frame list, so placements
 * use the monitor the selector stands on.
 */
#include "ui/select_window_form.h"

#include "environment/desktop_colours.h"
#include "ui/default_frame_settings.h"
#include "ui/frame_style.h"
#include "ui/screen_layout.h"
#include "ui/window_frame_list.h"
#include "ui/window_placement.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace dumpvakt {

TSelectWindowForm::TSelectWindowForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SelectWindowForm"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Vel posisjon på skjerm"));
    setFont(FrameFontPixels(13));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    WindowFrameList1 = new TWindowFrameList(this);
    row->addWidget(WindowFrameList1);

    Panel6 = new QWidget(this);
    Panel6->setObjectName(QStringLiteral("Panel6"));
    auto* column = new QVBoxLayout(Panel6);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    Panel6->setMinimumWidth(170);
    auto makeButton = [this, column](const char* name, const QString& caption) {
        auto* button = new QPushButton(caption, Panel6);
        button->setObjectName(QLatin1String(name));
        button->setCursor(Qt::PointingHandCursor);
        // Without auto-default a focused button does not become the dialog's default, so Enter
        // does not press whichever button last had focus.
        button->setAutoDefault(false);
        button->setMinimumHeight(32);
        column->addWidget(button);
        return button;
    };
    Panel4 = makeButton("Panel4", QStringLiteral("1024x768"));
    Panel1 = makeButton("Panel1", QStringLiteral("1366x768"));
    Panel2 = makeButton("Panel2", QStringLiteral("1600x900"));
    Panel3 = makeButton("Panel3", QStringLiteral("1920x1080"));
    Panel5 = makeButton("Panel5", QStringLiteral("Roter 90°"));
    column->addStretch(1);
    Button1 = makeButton("Button1", QStringLiteral("Lagre som standard"));
    row->addWidget(Panel6, 0, Qt::AlignTop);

    connect(Panel4, &QPushButton::clicked, this, [this] { FixedSizeClick(QSize(1024, 768)); });
    connect(Panel1, &QPushButton::clicked, this, [this] { FixedSizeClick(QSize(1366, 768)); });
    connect(Panel2, &QPushButton::clicked, this, [this] { FixedSizeClick(QSize(1600, 900)); });
    connect(Panel3, &QPushButton::clicked, this, [this] { FixedSizeClick(QSize(1920, 1080)); });
    connect(Panel5, &QPushButton::clicked, this, [this] { RotateClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { SaveAsDefaultClick(); });
    // The frame list asks to close after a placement or when its close picture is pressed;
    // accepting ends exec() in OpenWindowSelector.
    connect(WindowFrameList1, &TWindowFrameList::closeRequested, this, &QDialog::accept);
    // Sized to the layout here, so selector.size() is already final when OpenWindowSelector
    // computes the position.
    adjustSize();
}

void TSelectWindowForm::SetResizeForm(QWidget* window) { WindowFrameList1->ResizeForm = window; }

void TSelectWindowForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FillBackground(Panel6, ToQColor(DesktopColours().DetailPanel));
    Panel5->setText(QStringLiteral("Roter 90°"));
    Button1->setText(QStringLiteral("Lagre som standard"));
    // pos() is where OpenWindowSelector moved the dialog before exec(), so the frame list takes
    // the monitor nearest that point.
    WindowFrameList1->Prepare(pos());
}

void TSelectWindowForm::FixedSizeClick(const QSize& size) {
    if (QWidget* window = WindowFrameList1->ResizeForm)
        window->setGeometry(QRect(CurrentScreenLayout().Screen().topLeft(), size));
    accept();
}

void TSelectWindowForm::RotateClick() {
    // Swaps width and height and keeps the top-left corner: 1920 x 1080 becomes 1080 x 1920.
    if (QWidget* window = WindowFrameList1->ResizeForm) window->resize(window->height(), window->width());
    accept();
}

void TSelectWindowForm::SaveAsDefaultClick() {
    if (QWidget* window = WindowFrameList1->ResizeForm) WriteDefaultFrame(window->geometry());
    accept();
}

void OpenWindowSelector(QWidget* window) {
    TSelectWindowForm selector;
    selector.SetResizeForm(window);
    const ScreenLayout screens = CurrentScreenLayout();
    const QRect frame = window->geometry();
    // The monitor that holds most of the window is the one whose bottom edge the selector must
    // stay above.
    const QRect screen = screens.monitors.at(screens.NearestMonitor(frame)).bounds;
    selector.move(SelectorPosition(selector.size(), frame, screen));
    selector.exec();
}

}  // namespace dumpvakt
