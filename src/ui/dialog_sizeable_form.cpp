/*
 * Builds the resizable window frame on top of TDialogForm's frame: a coloured header with
 * minimise, maximise and setup pictures, a right strip and a bottom strip for dragging the size,
 * and a corner grip. The event filter sends mouse events on those three widgets to the Sizer and
 * BottomPanel handlers, which share the SizeX/SizeY press point and the Sizeing, VertSizeing and
 * HorSizeing flags across press, move and release. A press first asks the platform to run the
 * resize; the handlers resize by pointer distance only when it declines. Every ending of a size
 * change recomputes the border, and an application-wide key watcher gives FormKeyDown each key
 * before the focused control sees it.
 */
#include "ui/dialog_sizeable_form.h"

#include <QLayout>

#include "environment/desktop_colours.h"
#include "environment/reporter.h"
#include "environment/settings.h"
#include "ui/default_frame_settings.h"
#include "ui/dumpvakt_application.h"
#include "ui/event_watcher.h"
#include "ui/frame_geometry.h"
#include "ui/frame_images.h"
#include "ui/frame_style.h"
#include "ui/image_button.h"
#include "ui/screen_layout.h"
#include "ui/select_window_form.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

namespace dumpvakt {

namespace {

const QColor kSkyBlue(135, 206, 235);

}  // namespace

// The base constructor runs its own create step, where virtual calls still reach only
// TDialogForm's versions.
TDialogSizeableForm::TDialogSizeableForm(const QString& componentName, const QSize& designSize, QWidget* parent)
    : TDialogForm(componentName, designSize, parent) {
    // Must come before FormCreate, whose LoadDefaultColors paints the pictures and strips built
    // here.
    BuildSizeableFrame();
    FormCreate();
}

TDialogSizeableForm::~TDialogSizeableForm() = default;

void TDialogSizeableForm::BuildSizeableFrame() {
    HeaderLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    HeaderLabel->setFont(FrameFontPixels(21));
    HeaderLabel->setContentsMargins(8, 0, 0, 0);

    TopRightPanel = new QWidget(Headerpanel);
    TopRightPanel->setObjectName(QStringLiteral("TopRightPanel"));
    TopRightPanel->setFixedSize(56, 55);
    MinimizeWindowImage = new ImageButton(TopRightPanel);
    MinimizeWindowImage->setObjectName(QStringLiteral("MinimizeWindowImage"));
    MinimizeWindowImage->setGeometry(6, 5, 18, 18);
    MinimizeWindowImage->setToolTip(QStringLiteral("Minimer programmet"));
    MaxWindowImage = new ImageButton(TopRightPanel);
    MaxWindowImage->setObjectName(QStringLiteral("MaxWindowImage"));
    MaxWindowImage->setGeometry(31, 5, 18, 18);
    MaxWindowImage->setToolTip(QStringLiteral("Hold nede shift-tasten for å maksimere til hele skjermen "));
    SetupImage = new ImageButton(TopRightPanel);
    SetupImage->setObjectName(QStringLiteral("SetupImage"));
    SetupImage->setGeometry(17, 27, 24, 24);
    SetupImage->setToolTip(QStringLiteral("Oppsett / Innstillinger"));
    // Appended to the header row, so the picture panel sits after the header text.
    static_cast<QHBoxLayout*>(Headerpanel->layout())->addWidget(TopRightPanel);

    // The right strip goes at the end of the row between header and progress strip; the filter
    // lets eventFilter below see its mouse events.
    WidthSizePanel = new QWidget(FirstPanel);
    WidthSizePanel->setObjectName(QStringLiteral("WidthSizePanel"));
    WidthSizePanel->setFixedWidth(5);
    WidthSizePanel->setCursor(Qt::SizeHorCursor);
    WidthSizePanel->installEventFilter(this);
    MiddleRow()->addWidget(WidthSizePanel);

    BottomPanel = new QWidget(FirstPanel);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    BottomPanel->setFixedHeight(6);
    BottomPanel->setCursor(Qt::SizeVerCursor);
    BottomPanel->installEventFilter(this);
    FillBackground(BottomPanel, kSkyBlue);
    auto* bottom = new QHBoxLayout(BottomPanel);
    bottom->setContentsMargins(0, 0, 0, 0);
    // The stretch pushes the corner grip to the right end of the bottom strip.
    bottom->addStretch(1);
    Sizer = new QWidget(BottomPanel);
    Sizer->setObjectName(QStringLiteral("Sizer"));
    Sizer->setFixedSize(8, 6);
    Sizer->setCursor(Qt::SizeFDiagCursor);
    Sizer->installEventFilter(this);
    FillBackground(Sizer, Qt::gray);
    bottom->addWidget(Sizer);
    FirstPanelLayout()->addWidget(BottomPanel);

    connect(MinimizeWindowImage, &ImageButton::clicked, this, [this] { MinimizeWindowImageClick(); });
    connect(MaxWindowImage, &ImageButton::clicked, this, [this] { MaxWindowImageClick(); });

    // Key preview: the frame sees a key before the control that has the focus.
    keyPreview_ = new EventWatcher([this](QObject* watched, QEvent* event) { return PreviewKey(watched, event); },
                                   this);
    keyPreview_->Watch(qApp);
}

void TDialogSizeableForm::FormCreate() {
    LoadDefaultColors();
    SizeX = 0;
    SizeY = 0;
    Sizeing = VertSizeing = HorSizeing = false;
    LastHeight = 0;
    // With Ctrl and Shift held, neither the remembered size nor the default frame is used, and the
    // window keeps its designed size.
    if (CreatedWithCtrlShift()) return;
    try {
        QSize size = this->size();
        // W_SIZED is 1 only for a window the user sized; for example W_WIDTH 900 and W_HEIGHT 600
        // give a requested size of 900×600 before the minimum is applied.
        if (ReadSettingInt(Key("_SIZED")) == 1) {
            size = QSize(ReadSettingInt(Key("_WIDTH")), ReadSettingInt(Key("_HEIGHT")));
            IsSized = 1;
        } else {
            // A window never sized by the user opens at the shared default frame, placed within
            // the current work area.
            const QRect frame = DefaultFramePlacement(ReadDefaultFrame(), CurrentScreenLayout().WorkArea());
            move(frame.topLeft());
            size = frame.size();
            IsSized = 0;
        }
        resize(EnforceSizeableMinimum(size));
    } catch (...) {
        CurrentReporter().ShowMessage(QStringLiteral("-- Feil i TDialogSizeableForm.FormCreate ") +
                                      CurrentExceptionText());
    }
}

void TDialogSizeableForm::LoadDefaultColors() {
    // The base colours come first so that the header, pictures and right strip set here override
    // them.
    TDialogForm::LoadDefaultColors();
    const DesktopColourSet& colours = DesktopColours();
    FillBackground(Headerpanel, ToQColor(colours.TopPanel));
    QPalette header = HeaderLabel->palette();
    header.setColor(QPalette::WindowText, Qt::white);
    HeaderLabel->setPalette(header);
    // The close picture is redrawn in white to show on the coloured header.
    CloseImage->setPixmap(DrawFrameImage(FrameImage::Close, QSize(40, 40), Qt::white));
    MinimizeWindowImage->setPixmap(DrawFrameImage(FrameImage::Minimize, QSize(18, 18), Qt::white));
    MaxWindowImage->setPixmap(DrawFrameImage(FrameImage::Maximize, QSize(18, 18), Qt::white));
    SetupImage->setPixmap(DrawFrameImage(FrameImage::Setup, QSize(24, 24), Qt::white));
    FillBackground(WidthSizePanel, ToQColor(colours.Dialog));
}

void TDialogSizeableForm::AdjustBorder() {
    const ScreenLayout screens = CurrentScreenLayout();
    SetBorder(WantsNoBorder(geometry(), screens.WorkArea(), screens.Screen()) ? 0 : kFrameWidth);
}

void TDialogSizeableForm::SetDefaultPosition() {
    const DefaultFrame frame = ReadDefaultFrame();
    setGeometry(frame.Rect());
    IsSized = 0;
}

void TDialogSizeableForm::FormClose() {
    TDialogForm::FormClose();
    // The size is written on every close; the next open uses it only when W_SIZED says the user
    // sized the window.
    WriteSettingInt(Key("_WIDTH"), width());
    WriteSettingInt(Key("_HEIGHT"), height());
}

void TDialogSizeableForm::FormShow() {
    TDialogForm::FormShow();
    // A window shown while minimised is brought back to normal so that it can be seen.
    if (windowState() & Qt::WindowMinimized) setWindowState(windowState() & ~Qt::WindowMinimized);
    AdjustBorder();
}

bool TDialogSizeableForm::FormKeyDown(QKeyEvent* event) {
    // Only a plain F11 is handled; false for any other key or modifier lets normal key handling go
    // on.
    if (event->key() != Qt::Key_F11 ||
        (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        return false;
    const QRect workArea = CurrentScreenLayout().WorkArea();
    // F11 toggles between filling the work area and the stored default frame, and the border
    // follows either way.
    if (FillsWorkArea(geometry(), workArea)) {
        SetDefaultPosition();
    } else {
        setGeometry(workArea);
    }
    AdjustBorder();
    return true;
}

void TDialogSizeableForm::HeaderLabelMouseUp() {
    TDialogForm::HeaderLabelMouseUp();
    AdjustBorder();
}

void TDialogSizeableForm::MinimizeWindowImageClick() {
    // Only the normal state minimises; from any other state, such as minimised or maximised, the
    // click restores the normal state.
    if (windowState() == Qt::WindowNoState)
        showMinimized();
    else
        showNormal();
}

void TDialogSizeableForm::MaxWindowImageClick() {
    // With Shift held the window goes to the default frame and counts as unsized; otherwise it
    // counts as user-placed so that its place is remembered.
    if (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) {
        SetDefaultPosition();
    } else {
        OpenWindowSelector(this);
        IsSized = 1;
    }
    AdjustBorder();
}

void TDialogSizeableForm::SizerMouseDown(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The press point is kept relative to the grip; a platform-driven resize then ignores the move
    // handler until SystemMoveOrResizeEnded.
    SizeX = event->position().toPoint().x();
    SizeY = event->position().toPoint().y();
    Sizeing = true;
    if (windowHandle() && windowHandle()->startSystemResize(Qt::RightEdge | Qt::BottomEdge))
        BeginSystemMoveOrResize();
}

void TDialogSizeableForm::SizerMouseMove(QMouseEvent* event) {
    if (!Sizeing || SystemMoveOrResizeActive()) return;
    const QPoint at = event->position().toPoint();
    // The grip moves with the window's corner, so each move adds only the new distance: pressed at
    // x 3 and moved to x 13, the width grows by 10 and the grip's x is back near 3.
    resize(width() + at.x() - SizeX, height() + at.y() - SizeY);
    IsSized = 1;
}

void TDialogSizeableForm::SizerMouseUp() {
    // IsSized is not touched here; the moves or resize events during the drag already set it.
    Sizeing = false;
    AdjustBorder();
}

void TDialogSizeableForm::BottomPanelMouseDown(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The strips measure the pointer from where it was pressed in them, as the corner grip does,
    // so that the edge follows the pointer without a jump.
    SizeY = event->position().toPoint().y();
    VertSizeing = true;
    if (windowHandle() && windowHandle()->startSystemResize(Qt::BottomEdge)) BeginSystemMoveOrResize();
}

void TDialogSizeableForm::WidthSizePanelMouseDown(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    SizeX = event->position().toPoint().x();
    HorSizeing = true;
    if (windowHandle() && windowHandle()->startSystemResize(Qt::RightEdge)) BeginSystemMoveOrResize();
}

void TDialogSizeableForm::BottomPanelMouseMove(QMouseEvent* event) {
    // The bottom and right strips share this handler, and each flag handles only its own axis.
    if (SystemMoveOrResizeActive()) return;
    const QPoint at = event->position().toPoint();
    if (VertSizeing) {
        resize(width(), height() + at.y() - SizeY);
        IsSized = 1;
    }
    if (HorSizeing) {
        // For the right strip, x is measured within WidthSizePanel, where the press point was
        // taken.
        resize(width() + at.x() - SizeX, height());
        IsSized = 1;
    }
}

void TDialogSizeableForm::BottomPanelMouseUp() {
    VertSizeing = false;
    HorSizeing = false;
    AdjustBorder();
}

void TDialogSizeableForm::SystemMoveOrResizeEnded() {
    // A platform-driven resize ends here instead of at a release, so the same release handlers
    // clear the flags and adjust the border.
    TDialogForm::SystemMoveOrResizeEnded();
    if (Sizeing) SizerMouseUp();
    if (VertSizeing || HorSizeing) BottomPanelMouseUp();
}

void TDialogSizeableForm::resizeEvent(QResizeEvent* event) {
    TDialogForm::resizeEvent(event);
    // Only resizes during a drag of the grip or a strip mark the window as user-sized, also when
    // the platform drives them; resizes made by code, such as F11 or the default frame, leave
    // IsSized as it was.
    if (Resizing()) IsSized = 1;
}

bool TDialogSizeableForm::PreviewKey(QObject* watched, QEvent* event) {
    // Keys on the window itself are left for keyPressEvent, and keys on a widget without the focus
    // are ignored.
    if (event->type() != QEvent::KeyPress || watched == this || watched != QApplication::focusWidget()) return false;
    // The application-wide watcher also sees controls of other windows, which this frame leaves
    // alone.
    if (static_cast<QWidget*>(watched)->window() != this) return false;
    // A true result consumes the key before the focused control gets it.
    return FormKeyDown(static_cast<QKeyEvent*>(event));
}

void TDialogSizeableForm::keyPressEvent(QKeyEvent* event) {
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus != this && focus->window() == this) {
        // Seen in the preview already; what is left is the frame's ordinary key handling.
        if (event->key() == Qt::Key_Escape) {
            // Escape stops here unhandled instead of reaching QDialog's handling, which would
            // reject the dialog.
            event->ignore();
            return;
        }
        QDialog::keyPressEvent(event);
        return;
    }
    // With the focus on the window itself or outside it, the preview did not see the key, so the
    // frame's own key handling runs.
    TDialogForm::keyPressEvent(event);
}

bool TDialogSizeableForm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The grip's press, move and release events are consumed; a release during a platform-driven
    // resize passes on, because that resize ends through SystemMoveOrResizeEnded.
    if (watched == Sizer) {
        if (type == QEvent::MouseButtonPress) SizerMouseDown(static_cast<QMouseEvent*>(event));
        else if (type == QEvent::MouseMove) SizerMouseMove(static_cast<QMouseEvent*>(event));
        else if (type == QEvent::MouseButtonRelease && !SystemMoveOrResizeActive()) SizerMouseUp();
        else return TDialogForm::eventFilter(watched, event);
        return true;
    }
    // Both strips share the move and release handlers; only the press differs, setting the
    // vertical or the horizontal flag.
    if (watched == BottomPanel || watched == WidthSizePanel) {
        if (type == QEvent::MouseButtonPress) {
            if (watched == BottomPanel) BottomPanelMouseDown(static_cast<QMouseEvent*>(event));
            else WidthSizePanelMouseDown(static_cast<QMouseEvent*>(event));
        } else if (type == QEvent::MouseMove) {
            BottomPanelMouseMove(static_cast<QMouseEvent*>(event));
        } else if (type == QEvent::MouseButtonRelease && !SystemMoveOrResizeActive()) {
            BottomPanelMouseUp();
        } else {
            return TDialogForm::eventFilter(watched, event);
        }
        return true;
    }
    return TDialogForm::eventFilter(watched, event);
}

}  // namespace dumpvakt
