// The dialog frames as real windows on the offscreen platform (two monitors: 1920 x 1080 primary,
// 1280 x 1024 to its right): remembered places and sizes through a real settings file, the
// off-screen repair, the Ctrl+Shift escape, the header drag, the size grips, F11 and the border.
#include "environment/settings.h"
#include "ui/default_frame_settings.h"
#include "ui/dialog_form.h"
#include "ui/dialog_sizeable_form.h"
#include "ui/frame_geometry.h"
#include "ui/image_button.h"
#include "ui_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

namespace dumpvakt {
namespace {

// Adds to UiTest the helpers these tests share: a simulated restart, a writer for a remembered
// place, and a press-and-move drag kept apart from its release, so a test can look at the window
// while the button is still down.
class DialogFrameTest : public UiTest {
protected:
    // Saves the settings file and opens it again, as the next run of the program would.
    void NextRun() {
        // The order matters: the file is written first, the settings are reset, and then the same
        // file is read back, so a form built afterwards sees only what reached the file.
        SaveSettings();
        ResetSettings();
        OpenSettingsFile(SettingsFilePath());
    }
    // Writes the three keys a frame named `name` is remembered under; the tests pass 1 for
    // `sized`, and the cases below show that with it the stored left and top are used.
    static void Remember(const QString& name, int left, int top, int sized) {
        WriteSettingInt(name + "_LEFT", left);
        WriteSettingInt(name + "_TOP", top);
        WriteSettingInt(name + "_SIZED", sized);
    }
    // The move is built by hand, with its global position taken from mapToGlobal and the left
    // button reported as held. No release follows, so the caller can check the header text and
    // position in the middle of the drag.
    static void Drag(QWidget* widget, QPoint from, QPoint to) {
        QTest::mousePress(widget, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(widget, &move);
    }
    static void Release(QWidget* widget, QPoint at) { QTest::mouseRelease(widget, Qt::LeftButton, {}, at); }
};

// The form is checked twice: once before it is shown, for the centred first place, and once after
// a restart, for the place it remembered.
TEST_F(DialogFrameTest, FixedFrameRemembersWhereTheUserDraggedItAcrossRuns) {
    {
        TDialogForm form(QStringLiteral("TestDialog"), QSize(400, 300));
        form.HeaderLabel->setText(QStringLiteral("Innstillingar"));
        // Never placed: centred in the work area.
        EXPECT_EQ(form.pos(), CenteredPosition(QSize(400, 300), CurrentScreenLayout().WorkArea()));
        // Never placed means IsSized stays 0; only a finished drag sets it to 1.
        EXPECT_EQ(form.IsSized, 0);
        form.show();
        const QPoint start = form.pos();

        // The pointer moves by (30, 25) relative to the header, and the window is expected to move
        // by the same amount.
        Drag(form.HeaderLabel, QPoint(50, 20), QPoint(80, 45));
        EXPECT_EQ(form.pos(), start + QPoint(30, 25));
        // While dragging, the header shows the new position as text, and LastHeader keeps the
        // caption so it can be put back.
        EXPECT_EQ(form.HeaderLabel->text(), DragPositionText(start + QPoint(30, 25)));
        EXPECT_EQ(form.LastHeader, QStringLiteral("Innstillingar"));
        // Release restores the caption, empties LastHeader and marks the place as set by the user.
        Release(form.HeaderLabel, QPoint(80, 45));
        EXPECT_EQ(form.HeaderLabel->text(), QStringLiteral("Innstillingar"));
        EXPECT_TRUE(form.LastHeader.isEmpty());
        EXPECT_EQ(form.IsSized, 1);
        // Closing writes the place: LEFT is the dragged x, and MONITOR is 0 for the primary screen
        // where the form stayed.
        form.close();
        EXPECT_EQ(ReadSettingInt(QStringLiteral("TestDialog_LEFT")), start.x() + 30);
        EXPECT_EQ(ReadSettingInt(QStringLiteral("TestDialog_MONITOR")), 0);
    }
    NextRun();
    TDialogForm again(QStringLiteral("TestDialog"), QSize(400, 300));
    // The first position was the centred one, so the next run must open at that centre plus the
    // (30, 25) drag.
    EXPECT_EQ(again.pos(), CenteredPosition(QSize(400, 300), CurrentScreenLayout().WorkArea()) + QPoint(30, 25));
    EXPECT_EQ(again.IsSized, 1);
}

// Each case writes its place before building the form, because the constructor applies it; pos()
// is checked without showing the form. The desktop is 3200 wide, made of the 1920 primary screen
// and a 1280 screen to its right.
TEST_F(DialogFrameTest, RememberedPlaceOffTheDesktopIsRepairedUnlessSwitchedOff) {
    struct Case {
        QPoint remembered;
        bool notAdjust;
        QPoint expected;
    } cases[] = {
        {{300, 200}, false, {300, 200}},
        {{5000, 100}, false, {1920, 100}},  // beyond MaxWidth - 100: left edge of its (right) monitor
        {{5000, 100}, true, {5000, 100}},
        {{200, 2000}, false, {200, 0}},
        {{-400, -50}, false, {0, 0}},
    };
    for (const Case& c : cases) {
        // A `sized` of 1 makes the stored place count. With the switch off, (200, 2000) is pulled
        // up to y 0 and (-400, -50) to the origin, while x and y are repaired separately.
        Remember(QStringLiteral("TestDialog"), c.remembered.x(), c.remembered.y(), 1);
        WriteSettingBool(QStringLiteral("NotAdjustWindowToScreen"), c.notAdjust);
        TDialogForm form(QStringLiteral("TestDialog"), QSize(400, 300));
        EXPECT_EQ(form.pos(), c.expected) << c.remembered.x() << "," << c.remembered.y();
    }
}

TEST_F(DialogFrameTest, CtrlAndShiftHeldIgnoreRememberedPlacesAndSizes) {
    Remember(QStringLiteral("TestSizeable"), 300, 200, 1);
    WriteSettingInt(QStringLiteral("TestSizeable_WIDTH"), 900);
    WriteSettingInt(QStringLiteral("TestSizeable_HEIGHT"), 700);
    // A shown helper window receives the key press, so the application's modifier state reports
    // Ctrl and Shift as held.
    QWidget keyboard;
    keyboard.show();
    QTest::keyPress(keyboard.windowHandle(), Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
    // A hard stop: if the modifiers did not register, the expectations below would test nothing.
    ASSERT_TRUE(CtrlAndShiftHeld());
    {
        // With both keys held, the remembered 300, 200 and 900 x 700 are ignored, the form takes
        // its built-in 640 x 480, and it counts as never placed.
        TDialogSizeableForm form(QStringLiteral("TestSizeable"), QSize(640, 480));
        EXPECT_EQ(form.size(), QSize(640, 480));
        EXPECT_NE(form.pos(), QPoint(300, 200));
        EXPECT_EQ(form.IsSized, 0);
    }
    // Both keys are released so that the same remembered values take effect for the second form.
    QTest::keyRelease(keyboard.windowHandle(), Qt::Key_Shift, Qt::NoModifier);
    QTest::keyRelease(keyboard.windowHandle(), Qt::Key_Control, Qt::NoModifier);
    ASSERT_FALSE(CtrlAndShiftHeld());
    TDialogSizeableForm form(QStringLiteral("TestSizeable"), QSize(640, 480));
    EXPECT_EQ(form.geometry(), QRect(300, 200, 900, 700));
}

// Cases with no remembered size, so the default frame decides. A width of 200 is replaced by the
// work area less the left edge; a height of 30 is replaced by the work area less the top; a height
// of 56 is kept.
TEST_F(DialogFrameTest, SizeableFrameWithoutRememberedSizeOpensInTheDefaultFrame) {
    const QRect workArea = CurrentScreenLayout().WorkArea();
    struct Case {
        DefaultFrame frame;
        QRect expected;
    } cases[] = {
        {{100, 50, 1200, 800}, QRect(100, 50, 1200, 800)},
        {{100, 50, 200, 56}, QRect(100, 50, workArea.width() - 100, 56)},
        {{100, 50, 150, 30}, QRect(100, 50, workArea.width() - 100, workArea.height() - 50)},
    };
    for (const Case& c : cases) {
        WriteDefaultFrame(c.frame.Rect());
        TDialogSizeableForm form(QStringLiteral("TestSizeable"), QSize(640, 480));
        EXPECT_EQ(form.geometry(), c.expected);
        // A frame taken from the default is not a remembered one, so IsSized stays 0.
        EXPECT_EQ(form.IsSized, 0);
    }
    // A remembered size below the minimum is raised to it.
    Remember(QStringLiteral("TestSizeable"), 10, 10, 1);
    WriteSettingInt(QStringLiteral("TestSizeable_WIDTH"), 150);
    WriteSettingInt(QStringLiteral("TestSizeable_HEIGHT"), 40);
    TDialogSizeableForm small(QStringLiteral("TestSizeable"), QSize(640, 480));
    // 150 x 40 falls below the minimum on both sides and is raised to 400 x 200, while the
    // remembered left and top of 10, 10 are kept.
    EXPECT_EQ(small.geometry(), QRect(10, 10, 400, 200));
}

TEST_F(DialogFrameTest, SizeableFrameRemembersTheSizeDraggedWithTheCornerGrip) {
    // The frame starts at 800 x 600, so each grip's effect can be read off the size.
    WriteDefaultFrame(QRect(100, 80, 800, 600));
    {
        TDialogSizeableForm form(QStringLiteral("TestSizeable"), QSize(640, 480));
        form.show();
        // The corner grip moves by (50, 30), giving 850 x 630, and marks the size as the user's.
        Drag(form.Sizer, QPoint(2, 2), QPoint(52, 32));
        Release(form.Sizer, QPoint(52, 32));
        EXPECT_EQ(form.size(), QSize(850, 630));
        EXPECT_EQ(form.IsSized, 1);
        // The strips change one side each and follow the pointer from where it was pressed.
        Drag(form.BottomPanel, QPoint(100, 3), QPoint(100, 23));
        Release(form.BottomPanel, QPoint(100, 23));
        EXPECT_EQ(form.size(), QSize(850, 650));
        // The width strip moves from x 1 to x -29, taking 30 off the width only: 850 becomes 820.
        Drag(form.WidthSizePanel, QPoint(1, 100), QPoint(-29, 100));
        Release(form.WidthSizePanel, QPoint(-29, 100));
        EXPECT_EQ(form.size(), QSize(820, 650));
        form.close();
    }
    NextRun();
    TDialogSizeableForm again(QStringLiteral("TestSizeable"), QSize(640, 480));
    // The next run keeps the default frame's place 100, 80 but takes the last dragged size, 820 x
    // 650.
    EXPECT_EQ(again.geometry(), QRect(100, 80, 820, 650));
}

TEST_F(DialogFrameTest, F11TwiceFillsTheWorkAreaAndReturnsToTheDefaultFrame) {
    WriteDefaultFrame(QRect(120, 60, 1000, 700));
    TDialogSizeableForm form(QStringLiteral("TestSizeable"), QSize(640, 480));
    // The line edit placed in the client area holds the focus, so F11 is sent to a child and not
    // to the frame itself.
    auto* edit = new QLineEdit(form.ClientPanel);
    (new QVBoxLayout(form.ClientPanel))->addWidget(edit);
    form.show();
    // The window is activated and the focus is checked, so the key clicks below really start at
    // the field.
    QApplication::setActiveWindow(&form);
    edit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(form.Border(), kFrameWidth);

    // The frame sees F11 before the field that has the focus.
    QTest::keyClick(edit, Qt::Key_F11);
    // First F11: the frame fills the work area and drops its border.
    EXPECT_EQ(form.geometry(), CurrentScreenLayout().WorkArea());
    EXPECT_EQ(form.Border(), 0);
    // Second F11: it goes back to the default frame, not to a remembered one, and IsSized stays 0.
    QTest::keyClick(edit, Qt::Key_F11);
    EXPECT_EQ(form.geometry(), QRect(120, 60, 1000, 700));
    EXPECT_EQ(form.Border(), kFrameWidth);
    EXPECT_EQ(form.IsSized, 0);

    // F11 with a modifier belongs to the field.
    QTest::keyClick(edit, Qt::Key_F11, Qt::ShiftModifier);
    EXPECT_EQ(form.geometry(), QRect(120, 60, 1000, 700));
}

// The remembered frame is exactly the work area, so the window opens without a border.
TEST_F(DialogFrameTest, WindowFillingTheWorkAreaHasNoBorderUntilItIsMoved) {
    const QRect workArea = CurrentScreenLayout().WorkArea();
    Remember(QStringLiteral("TestSizeable"), workArea.left(), workArea.top(), 1);
    WriteSettingInt(QStringLiteral("TestSizeable_WIDTH"), workArea.width());
    WriteSettingInt(QStringLiteral("TestSizeable_HEIGHT"), workArea.height());
    TDialogSizeableForm form(QStringLiteral("TestSizeable"), QSize(640, 480));
    form.show();
    EXPECT_EQ(form.Border(), 0);
    // A one-pixel drag is enough to leave the filled state, and the border comes back.
    Drag(form.HeaderLabel, QPoint(100, 20), QPoint(101, 20));
    Release(form.HeaderLabel, QPoint(101, 20));
    EXPECT_EQ(form.pos(), workArea.topLeft() + QPoint(1, 0));
    EXPECT_EQ(form.Border(), kFrameWidth);
}

TEST_F(DialogFrameTest, EscLeavesTheWindowOpenAndTheClosePictureClosesIt) {
    TDialogForm form(QStringLiteral("TestDialog"), QSize(400, 300));
    form.show();
    // Esc is not a way to close this frame; only the close picture is.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    QTest::mouseClick(form.CloseImage, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    // Closing through the picture still saves the place, and SIZED is written as "0" because the
    // form was never moved.
    EXPECT_EQ(ReadSettingInt(QStringLiteral("TestDialog_LEFT")), form.x());
    EXPECT_EQ(ReadSettingText(QStringLiteral("TestDialog_SIZED")), QStringLiteral("0"));
}

}  // namespace
}  // namespace dumpvakt
