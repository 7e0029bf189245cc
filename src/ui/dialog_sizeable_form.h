// TDialogSizeableForm: the frame of the program's large windows. On top of TDialogForm it has a
// coloured header with minimise and maximise pictures and a gear, a bottom strip and a right
// strip to drag the size, a corner grip, F11 to fill the work area and back, and a remembered
// size (W_WIDTH, W_HEIGHT). A window the user never sized opens in the shared default frame
// ("WinFrameLeft", "WinFrameTop", "WinFrameWidth", "WinFrameHeight"). Keys reach the frame
// before the window's controls (F11 works wherever the focus is). A window that fills the work
// area has no border.
#pragma once

#include "ui/dialog_form.h"

namespace dumpvakt {

class TDialogSizeableForm : public TDialogForm {
    Q_OBJECT
public:
    TDialogSizeableForm(const QString& componentName, const QSize& designSize, QWidget* parent = nullptr);
    ~TDialogSizeableForm() override;

    void LoadDefaultColors() override;
    // No border when the window fills the work area (or the work-area width and the full screen
    // height) from the top-left corner; the 2-pixel border otherwise.
    void AdjustBorder();
    // The shared default frame exactly as stored; IsSized := 0.
    void SetDefaultPosition();

    QWidget* TopRightPanel = nullptr;
    ImageButton* MinimizeWindowImage = nullptr;
    ImageButton* MaxWindowImage = nullptr;
    ImageButton* SetupImage = nullptr;
    QWidget* BottomPanel = nullptr;
    QWidget* Sizer = nullptr;
    QWidget* WidthSizePanel = nullptr;

protected:
    void FormClose() override;
    void FormShow() override;
    bool FormKeyDown(QKeyEvent* event) override;
    void HeaderLabelMouseUp() override;
    virtual void MinimizeWindowImageClick();
    virtual void MaxWindowImageClick();
    void SizerMouseDown(QMouseEvent* event);
    void SizerMouseMove(QMouseEvent* event);
    void SizerMouseUp();
    void BottomPanelMouseDown(QMouseEvent* event);
    void BottomPanelMouseMove(QMouseEvent* event);
    void BottomPanelMouseUp();
    void WidthSizePanelMouseDown(QMouseEvent* event);
    void SystemMoveOrResizeEnded() override;

    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildSizeableFrame();
    void FormCreate();
    bool Resizing() const { return Sizeing || VertSizeing || HorSizeing; }
    bool PreviewKey(QObject* watched, QEvent* event);

    int SizeX = 0;
    int SizeY = 0;
    bool Sizeing = false;
    bool VertSizeing = false;
    bool HorSizeing = false;
    int LastHeight = 0;
    EventWatcher* keyPreview_ = nullptr;
};

}  // namespace dumpvakt
