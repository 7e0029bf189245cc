/*
 * A frameless base dialog that builds a header row, a client panel and a thin progress bar inside
 * a border, then places itself from settings named after its component. The constructor runs
 * BuildFrame before FormCreate, because FormCreate colours and positions the widgets that
 * BuildFrame made. done() calls FormClose once for every way of closing, which saves the position,
 * whether it was set by a drag, and the monitor. Dragging the header label moves the window,
 * either through the platform's system move (watched by an EventWatcher until the button comes up)
 * or by move() from mouse deltas. During the drag the label shows the position, and its text is
 * restored afterwards. The Form* methods run from the matching Qt events.
 */
#include "ui/dialog_form.h"

#include "environment/desktop_colours.h"
#include "environment/desktop_geometry.h"
#include "environment/settings.h"
#include "ui/event_watcher.h"
#include "ui/frame_geometry.h"
#include "ui/frame_images.h"
#include "ui/frame_style.h"
#include "ui/image_button.h"
#include "ui/screen_layout.h"

#include <algorithm>

#include <QApplication>
#include <QGestureEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPinchGesture>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace dumpvakt {

namespace {

// Used for both the header height and the square size of the menu and close buttons.
constexpr int kHeaderHeight = 55;
// A turn of the fingers by this many degrees counts as the rotate gesture that closes the window.
constexpr qreal kRotateGestureDegrees = 15.0;

}  // namespace

// Asks for the current keyboard state directly, so it works in the constructor before any key
// event has arrived.
bool CtrlAndShiftHeld() {
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    return (held & Qt::ControlModifier) && (held & Qt::ShiftModifier);
}

// componentName_ is the prefix of every position key (see Key). BuildFrame has to come first,
// because FormCreate uses FirstPanel, HeaderLabel and outerLayout_.
TDialogForm::TDialogForm(const QString& componentName, const QSize& designSize, QWidget* parent)
    : QDialog(parent), componentName_(componentName) {
    setObjectName(componentName);
    BuildFrame(designSize);
    FormCreate();
}

TDialogForm::~TDialogForm() = default;

// One flag for the whole process, set by the white menu button. Nothing here clears it, so the
// code that reads it has to reset it.
bool& MenuRequested() {
    static bool requested = false;
    return requested;
}

void TDialogForm::BuildFrame(const QSize& designSize) {
    // Frameless, so moving and closing come only from the header label, CloseImage and the
    // gestures handled in event().
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFont(FrameFontPixels(16));
    resize(designSize);

    outerLayout_ = new QVBoxLayout(this);
    outerLayout_->setSpacing(0);
    // Until the window is shown its size is the frame's to decide (designed, remembered, default
    // frame); from then on the layout sets the smallest it may be (showEvent).
    outerLayout_->setSizeConstraint(QLayout::SetNoConstraint);
    FirstPanel = new QWidget(this);
    FirstPanel->setObjectName(QStringLiteral("FirstPanel"));
    outerLayout_->addWidget(FirstPanel);

    firstPanelLayout_ = new QVBoxLayout(FirstPanel);
    firstPanelLayout_->setContentsMargins(0, 0, 0, 0);
    firstPanelLayout_->setSpacing(0);

    Headerpanel = new QWidget(FirstPanel);
    Headerpanel->setObjectName(QStringLiteral("Headerpanel"));
    Headerpanel->setFixedHeight(kHeaderHeight);
    auto* header = new QHBoxLayout(Headerpanel);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);

    WhiteMenuImage = new ImageButton(Headerpanel);
    WhiteMenuImage->setObjectName(QStringLiteral("WhiteMenuImage"));
    WhiteMenuImage->setFixedSize(kHeaderHeight, kHeaderHeight);
    WhiteMenuImage->setPixmap(DrawFrameImage(FrameImage::Menu, QSize(40, 40), Qt::white));
    // The menu button, Apply and Cancel start hidden; a subclass shows the ones it uses.
    WhiteMenuImage->hide();
    CloseImage = new ImageButton(Headerpanel);
    CloseImage->setObjectName(QStringLiteral("CloseImage"));
    CloseImage->setFixedSize(kHeaderHeight, kHeaderHeight);
    HeaderLabel = new QLabel(Headerpanel);
    HeaderLabel->setObjectName(QStringLiteral("HeaderLabel"));
    HeaderLabel->setAlignment(Qt::AlignCenter);
    HeaderLabel->setFont(FrameFontPixels(24));
    HeaderLabel->setCursor(Qt::SizeAllCursor);
    // The filter sends the label's press, move and release events to the HeaderLabelMouse*
    // methods.
    HeaderLabel->installEventFilter(this);
    ApplyImage = new ImageButton(Headerpanel);
    ApplyImage->setObjectName(QStringLiteral("ApplyImage"));
    ApplyImage->setFixedSize(32, 32);
    ApplyImage->setPixmap(DrawFrameImage(FrameImage::Apply, QSize(32, 32), Qt::darkGreen));
    ApplyImage->hide();
    CancelImage = new ImageButton(Headerpanel);
    CancelImage->setObjectName(QStringLiteral("CancelImage"));
    CancelImage->setFixedSize(32, 32);
    CancelImage->setPixmap(DrawFrameImage(FrameImage::Cancel, QSize(32, 32), Qt::darkRed));
    CancelImage->hide();
    header->addWidget(WhiteMenuImage);
    header->addWidget(CloseImage);
    header->addWidget(HeaderLabel, 1);
    header->addWidget(ApplyImage);
    header->addWidget(CancelImage);
    firstPanelLayout_->addWidget(Headerpanel);

    middleRow_ = new QHBoxLayout();
    middleRow_->setContentsMargins(0, 0, 0, 0);
    middleRow_->setSpacing(0);
    ClientPanel = new QWidget(FirstPanel);
    ClientPanel->setObjectName(QStringLiteral("ClientPanel"));
    middleRow_->addWidget(ClientPanel, 1);
    // Stretch 1 gives ClientPanel all the extra height, because the header is fixed at 55 and the
    // bar at 6.
    firstPanelLayout_->addLayout(middleRow_, 1);

    Bar = new QProgressBar(FirstPanel);
    Bar->setObjectName(QStringLiteral("Bar"));
    Bar->setFixedHeight(6);
    Bar->setTextVisible(false);
    Bar->setRange(0, 100);
    Bar->hide();
    firstPanelLayout_->addWidget(Bar);

    connect(CloseImage, &ImageButton::clicked, this, [this] { CloseImageClick(); });
    connect(WhiteMenuImage, &ImageButton::clicked, this, [this] { WhiteMenuImageClick(); });
    // Grabbed so that event() receives gesture events; only a pinch rotation does anything, and
    // the rest are swallowed.
    grabGesture(Qt::PinchGesture);
    grabGesture(Qt::PanGesture);
    grabGesture(Qt::TapAndHoldGesture);
}

void TDialogForm::FormCreate() {
    const bool notAdjust = ReadSettingBool(QStringLiteral("NotAdjustWindowToScreen"));
    LastHeader.clear();
    setWindowState(Qt::WindowNoState);
    // With one monitor the window opens where the active window is.
    if (QGuiApplication::screens().size() < 2 && QApplication::activeWindow())
        setScreen(QApplication::activeWindow()->screen());
    // Colours and border are set before the Ctrl+Shift return, so even a window that skips
    // placement is drawn complete.
    LoadDefaultColors();
    Drag = false;
    SetBorder(kFrameWidth);

    ctrlShift_ = CtrlAndShiftHeld();
    // Holding Ctrl+Shift while the window opens skips both the remembered place and centring, and
    // IsSized is left unchanged.
    if (ctrlShift_) return;  // the way out when a remembered place is off screen

    const QPoint remembered(ReadSettingInt(Key("_LEFT")), ReadSettingInt(Key("_TOP")));
    // The remembered place is used only when the last close stored _SIZED as 1, which moveEvent
    // sets during a header drag; otherwise the window is centred.
    if (ReadSettingInt(Key("_SIZED")) != 1) {
        CenterWindow();
        return;
    }
    const ScreenLayout screens = CurrentScreenLayout();
    // Takes the monitor nearest to the remembered rectangle at the current size, and
    // RepairRememberedPosition gets that monitor, the desktop bounds and the
    // NotAdjustWindowToScreen flag.
    const QRect monitor = screens.monitors.at(screens.NearestMonitor(QRect(remembered, size()))).bounds;
    move(RepairRememberedPosition(remembered, DesktopBounds(), monitor, notAdjust));
    IsSized = 1;
}

void TDialogForm::LoadDefaultColors() {
    const DesktopColourSet& colours = DesktopColours();
    FillBackground(this, ToQColor(colours.Frame));
    FillBackground(FirstPanel, ToQColor(colours.Dialog));
    QPalette header = HeaderLabel->palette();
    header.setColor(QPalette::WindowText, Qt::gray);
    HeaderLabel->setPalette(header);
    CloseImage->setPixmap(DrawFrameImage(FrameImage::Close, QSize(40, 40), QColor(90, 90, 90)));
}

void TDialogForm::SetBorder(int width) { outerLayout_->setContentsMargins(width, width, width, width); }

// Reads back only the left margin, which holds because SetBorder always sets all four margins
// equal.
int TDialogForm::Border() const { return outerLayout_->contentsMargins().left(); }

// For example, component "Setup" with "_LEFT" gives the key "Setup_LEFT".
QString TDialogForm::Key(const char* suffix) const { return componentName_ + QLatin1String(suffix); }

void TDialogForm::CenterWindow() {
    move(CenteredPosition(size(), CurrentScreenLayout().WorkArea()));
    // IsSized 0 means the next open centres the window again instead of using the saved place.
    IsSized = 0;
}

void TDialogForm::FormClose() {
    WriteSettingInt(Key("_LEFT"), x());
    WriteSettingInt(Key("_TOP"), y());
    WriteSettingInt(Key("_SIZED"), IsSized);
    const int monitor = QGuiApplication::screens().indexOf(screen());
    // indexOf gives -1 when the window's screen is not in the list; that case is stored as 0.
    WriteSettingInt(Key("_MONITOR"), monitor < 0 ? 0 : monitor);
}

void TDialogForm::FormShow() {}

void TDialogForm::FormActivate() { setWindowTitle(HeaderLabel->text()); }

void TDialogForm::FormDeactivate() {}

bool TDialogForm::FormKeyDown(QKeyEvent* event) {
    // F11 with none of Shift, Ctrl or Alt recentres the window. Returning true tells keyPressEvent
    // to accept the key and stop there.
    if (event->key() == Qt::Key_F11 &&
        !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        CenterWindow();
        return true;
    }
    return false;
}

void TDialogForm::CloseImageClick() { close(); }

void TDialogForm::WhiteMenuImageClick() { MenuRequested() = true; }

void TDialogForm::HeaderLabelMouseDown(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The start is a point inside the label. Since the label moves with the window, each move
    // shifts the window by the cursor's offset from that point: with a start at 100 and the cursor
    // at 130, the window moves 30 to the right.
    StartX = event->position().toPoint().x();
    StartY = event->position().toPoint().y();
    Drag = true;
    LastHeader = HeaderLabel->text();
    // Where the platform moves windows itself (X11, Wayland) it does so; the header still shows
    // the position while the window moves.
    if (windowHandle() && windowHandle()->startSystemMove()) BeginSystemMoveOrResize();
}

void TDialogForm::HeaderLabelMouseMove(QMouseEvent* event) {
    // Skipped during a system move so the window is not moved by both means at once.
    if (!Drag || SystemMoveOrResizeActive()) return;
    const QPoint at = event->position().toPoint();
    move(x() + at.x() - StartX, y() + at.y() - StartY);
}

void TDialogForm::HeaderLabelMouseUp() {
    Drag = false;
    // Puts back the title saved at mouse down, which moveEvent replaced with the position text
    // while Drag was set.
    HeaderLabel->setText(LastHeader);
    LastHeader.clear();
}

void TDialogForm::BeginSystemMoveOrResize() {
    if (!grabWatcher_) {
        // Created once and reused; it sees every event in the application but acts only for
        // widgets whose top-level window is this one.
        grabWatcher_ = new EventWatcher(
            [this](QObject* watched, QEvent* event) {
                if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != this) return false;
                bool buttonUp = false;
                switch (event->type()) {
                case QEvent::MouseButtonRelease:
                case QEvent::Enter:
                case QEvent::WindowDeactivate:
                    // A release, Enter, deactivation or a move with no button held each count as
                    // the end of the system move.
                    buttonUp = true;
                    break;
                case QEvent::MouseMove:
                    buttonUp = static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton;
                    break;
                default:
                    break;
                }
                if (buttonUp) {
                    grabWatcher_->Stop();
                    SystemMoveOrResizeEnded();
                }
                // Returns false so the events still reach their targets.
                return false;
            },
            this);
    }
    // Starts watching again for each drag, since the watcher stops itself when a drag ends.
    grabWatcher_->Watch(qApp);
}

bool TDialogForm::SystemMoveOrResizeActive() const { return grabWatcher_ && grabWatcher_->Watching(); }

void TDialogForm::SystemMoveOrResizeEnded() {
    // Ends the drag only if it is still on, so a release that eventFilter already handled is not
    // repeated.
    if (Drag) HeaderLabelMouseUp();
}

void TDialogForm::done(int result) {
    // Every way of closing a dialog (close(), accept, reject, the window manager) ends here.
    if (isVisible() && !closing_) {
        closing_ = true;
        FormClose();
        closing_ = false;
    }
    QDialog::done(result);
}

void TDialogForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (windowTitle().isEmpty()) setWindowTitle(HeaderLabel->text());
    FormShow();
    // However small a saved, default or designed size is, and whatever the window manager or a
    // person makes of it later, the window's controls and its header stay whole and apart: the
    // smallest size is the one its layout needs, also after controls appear or grow.
    outerLayout_->setSizeConstraint(QLayout::SetMinimumSize);
    QSize smallest = minimumSizeHint();
    if (outerLayout_->hasHeightForWidth())
        smallest.setHeight(std::max(smallest.height(), outerLayout_->totalHeightForWidth(std::max(width(), smallest.width()))));
    // expandedTo only grows the window, so a 300×200 window whose smallest size is 350×150 becomes
    // 350×200.
    resize(size().expandedTo(smallest));
}

void TDialogForm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        // Activation changes map onto FormActivate and FormDeactivate; FormActivate copies the
        // header text into the window title.
        if (isActiveWindow())
            FormActivate();
        else
            FormDeactivate();
    }
}

void TDialogForm::keyPressEvent(QKeyEvent* event) {
    if (FormKeyDown(event)) {
        event->accept();
        return;
    }
    // Esc does not close a frame window; the windows that want it say so themselves.
    if (event->key() == Qt::Key_Escape) {
        // Ignoring the key passes it to the parent and skips QDialog::keyPressEvent, whose Esc
        // handling would reject and close the dialog.
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TDialogForm::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    if (Drag) {
        // A move during a header drag marks the window as placed by the user, so FormClose saves
        // _SIZED as 1 and the next open returns here.
        IsSized = 1;
        HeaderLabel->setText(DragPositionText(pos()));
    }
}

bool TDialogForm::event(QEvent* event) {
    if (event->type() == QEvent::Resize && outerLayout_->sizeConstraint() == QLayout::SetMinimumSize &&
        outerLayout_->hasHeightForWidth()) {
        // Wrapped texts need more lines as the window narrows: the smallest height follows the
        // width, so no row is squeezed under its text.
        const bool handled = QDialog::event(event);
        const int needed =
            std::max(outerLayout_->totalMinimumSize().height(), outerLayout_->totalHeightForWidth(width()));
        if (minimumHeight() < needed) setMinimumHeight(needed);
        return handled;
    }
    if (event->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            // A pinch rotation of at least 15 degrees in either direction closes the window; any
            // other gesture is accepted and goes no further.
            if (qAbs(pinch->totalRotationAngle()) >= kRotateGestureDegrees) {
                close();
                return true;
            }
        }
        gestures->accept();
        return true;
    }
    return QDialog::event(event);
}

bool TDialogForm::eventFilter(QObject* watched, QEvent* event) {
    // Press, move and release on the label all return true, so the label never handles them
    // itself.
    if (watched == HeaderLabel) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            HeaderLabelMouseDown(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseMove:
            HeaderLabelMouseMove(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseButtonRelease:
            // A release ends the drag here only outside a system move; during a system move the
            // watcher ends it through SystemMoveOrResizeEnded.
            if (Drag && !SystemMoveOrResizeActive()) HeaderLabelMouseUp();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace dumpvakt
