// TDialogForm: the fixed-size frame that the program's own windows derive from. A borderless
// window in the frame colour with a 2-pixel border, the dialog-coloured FirstPanel, a 55-pixel
// header with the close picture and the header text (drag it to move the window), and a hidden
// 6-pixel progress strip `Bar` at the bottom. Derived windows put their controls into
// ClientPanel.
//
// The window remembers its place in the current settings file under its component name W:
// W_LEFT, W_TOP, W_SIZED (IsSized) and W_MONITOR are written when it closes; the next time it
// is created it opens there (brought back on screen when the place lies off the desktop), or
// centred when the user never placed it. Holding Ctrl and Shift while it opens skips all
// remembered places.
//
// The frame's event handlers carry their documented names; a derived window that overrides one
// calls the frame's handler first and then does its own work.
#pragma once

#include <QDialog>
#include <QSize>
#include <QString>

class QLabel;
class QMouseEvent;
class QHBoxLayout;
class QKeyEvent;
class QProgressBar;
class QVBoxLayout;

namespace dumpvakt {

class EventWatcher;
class ImageButton;

class TDialogForm : public QDialog {
    Q_OBJECT
public:
    // `componentName` is W of the remembered-place settings ("SQLBackupForm"); `designSize` the
    // window's size as designed. The frame's create step runs here.
    TDialogForm(const QString& componentName, const QSize& designSize, QWidget* parent = nullptr);
    ~TDialogForm() override;

    const QString& ComponentName() const { return componentName_; }

    // Centres the window in the work area; IsSized := 0.
    void CenterWindow();
    // The frame's colours from the desktop colours.
    virtual void LoadDefaultColors();

    QWidget* FirstPanel = nullptr;
    QWidget* Headerpanel = nullptr;
    ImageButton* WhiteMenuImage = nullptr;
    ImageButton* CloseImage = nullptr;
    QLabel* HeaderLabel = nullptr;
    ImageButton* ApplyImage = nullptr;
    ImageButton* CancelImage = nullptr;
    QProgressBar* Bar = nullptr;
    // The area below the header in which a derived window lays out its controls.
    QWidget* ClientPanel = nullptr;

    // 1 when the user placed or sized the window (its place is then remembered), 0 when it is
    // centred or at the default position.
    int IsSized = 0;
    // The header text saved while the window is dragged.
    QString LastHeader;

    // True while the header is being dragged.
    bool Dragging() const { return Drag; }
    // The inner margin around FirstPanel: the frame width, or 0 when the window shows no border.
    int Border() const;

protected:
    virtual void FormClose();
    virtual void FormShow();
    virtual void FormActivate();
    virtual void FormDeactivate();
    // Returns true when the key was handled.
    virtual bool FormKeyDown(QKeyEvent* event);
    virtual void CloseImageClick();
    virtual void WhiteMenuImageClick();
    void HeaderLabelMouseDown(QMouseEvent* event);
    void HeaderLabelMouseMove(QMouseEvent* event);
    virtual void HeaderLabelMouseUp();

    // Whether Ctrl and Shift were both held when the window was created.
    bool CreatedWithCtrlShift() const { return ctrlShift_; }
    // The row between header and progress strip; the sizeable frame adds its right-hand strip.
    QHBoxLayout* MiddleRow() const { return middleRow_; }
    QVBoxLayout* FirstPanelLayout() const { return firstPanelLayout_; }
    QVBoxLayout* OuterLayout() const { return outerLayout_; }
    void SetBorder(int width);
    // The settings key of this window's remembered value ("SQLBackupForm_LEFT").
    QString Key(const char* suffix) const;

    // A move or resize started with the platform's own move or resize ends at the next sign
    // that the button is up again.
    void BeginSystemMoveOrResize();
    bool SystemMoveOrResizeActive() const;
    virtual void SystemMoveOrResizeEnded();

    void done(int result) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildFrame(const QSize& designSize);
    void FormCreate();

    QString componentName_;
    int StartX = 0;
    int StartY = 0;
    bool Drag = false;
    bool ctrlShift_ = false;
    EventWatcher* grabWatcher_ = nullptr;
    bool closing_ = false;
    QVBoxLayout* outerLayout_ = nullptr;
    QVBoxLayout* firstPanelLayout_ = nullptr;
    QHBoxLayout* middleRow_ = nullptr;
};

// True when Ctrl and Shift are both held down now.
bool CtrlAndShiftHeld();

// The shared menu-request flag: set by a frame's menu picture, read and cleared by the menu
// panel.
bool& MenuRequested();

}  // namespace dumpvakt
