// The window selector as a real window over a real sizeable frame, on two offscreen monitors
// (1920 x 1080 primary, 1280 x 1024 to its right): placement buttons on the selector's monitor,
// monitor buttons, fixed sizes, rotation, the stored default frame and the frame's maximise
// picture that opens the selector.
#include "environment/settings.h"
#include "ui/default_frame_settings.h"
#include "ui/dialog_sizeable_form.h"
#include "ui/image_button.h"
#include "ui/placement_button.h"
#include "ui/select_window_form.h"
#include "ui/window_frame_list.h"
#include "ui/window_placement.h"
#include "ui_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace dumpvakt {
namespace {

class WindowSelectorTest : public UiTest {
protected:
    WindowSelectorTest() : window_(QStringLiteral("PlacedForm"), QSize(800, 600)) {
        window_.setGeometry(300, 200, 800, 600);
        window_.show();
    }
    // A selector for the window, shown at `at`.
    std::unique_ptr<TSelectWindowForm> Selector(QPoint at) {
        auto selector = std::make_unique<TSelectWindowForm>();
        selector->SetResizeForm(&window_);
        selector->move(at);
        selector->show();
        return selector;
    }
    static void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

    TDialogSizeableForm window_;
};

TEST_F(WindowSelectorTest, ShowingSetsCaptionsMonitorButtonsAndTheScreenSize) {
    auto selector = Selector(QPoint(100, 100));
    TWindowFrameList* list = selector->WindowFrameList1;
    EXPECT_EQ(selector->windowTitle(), QStringLiteral("Vel posisjon på skjerm"));
    EXPECT_EQ(list->ShowTaskbar->text(), QStringLiteral("Vis oppgåvelinja"));
    EXPECT_TRUE(list->ShowTaskbar->isChecked());
    EXPECT_EQ(list->SpeedButton26->text(), QStringLiteral("Full skjerm"));
    EXPECT_EQ(list->SpeedButton25->text(), QStringLiteral("Fjordkontor"));
    EXPECT_EQ(selector->Panel5->text(), QStringLiteral("Roter 90°"));
    EXPECT_EQ(selector->Button1->text(), QStringLiteral("Lagre som standard"));
    EXPECT_EQ(list->SizeLabel->text(), QStringLiteral("1920x1080"));
    EXPECT_TRUE(list->M1->isEnabled());
    EXPECT_TRUE(list->M2->isEnabled());
    EXPECT_FALSE(list->M3->isEnabled());
    EXPECT_FALSE(list->M4->isEnabled());
    EXPECT_TRUE(list->M1->isChecked());

    auto onRight = Selector(QPoint(2100, 100));
    EXPECT_TRUE(onRight->WindowFrameList1->M2->isChecked());
}

TEST_F(WindowSelectorTest, PlacementButtonsUseTheMonitorTheSelectorStandsOn) {
    const ScreenLayout screens = CurrentScreenLayout();
    for (const int tag : {5, 23, 4}) {
        auto selector = Selector(QPoint(2100, 100));
        Click(selector->WindowFrameList1->PlacementButtonForTag(tag));
        EXPECT_EQ(window_.geometry(), *PlacementForTag(tag, screens.monitors.at(1), true)) << tag;
        EXPECT_FALSE(selector->isVisible());
    }
    // A monitor button moves the window at once and leaves the selector open; the next
    // placement still goes by the selector's own monitor.
    auto selector = Selector(QPoint(100, 100));
    Click(selector->WindowFrameList1->M2);
    EXPECT_EQ(window_.geometry(), QRect(1920, 0, 1280, 1024));
    EXPECT_EQ(selector->WindowFrameList1->SizeLabel->text(), QStringLiteral("1280x1024"));
    EXPECT_TRUE(selector->isVisible());
    Click(selector->WindowFrameList1->SpeedButton26);
    EXPECT_EQ(window_.geometry(), QRect(0, 0, 1920, 1080));
}

TEST_F(WindowSelectorTest, FixedSizesRotationAndTheClosePicture) {
    auto selector = Selector(QPoint(100, 100));
    Click(selector->Panel3);
    EXPECT_EQ(window_.geometry(), QRect(0, 0, 1920, 1080));
    EXPECT_FALSE(selector->isVisible());

    window_.setGeometry(300, 200, 800, 600);
    selector = Selector(QPoint(100, 100));
    Click(selector->Panel5);
    EXPECT_EQ(window_.geometry(), QRect(300, 200, 600, 800));

    selector = Selector(QPoint(100, 100));
    Click(selector->WindowFrameList1->CloseImage);
    EXPECT_FALSE(selector->isVisible());
    EXPECT_EQ(window_.geometry(), QRect(300, 200, 600, 800));
}

TEST_F(WindowSelectorTest, StoredDefaultFrameReachesEverySizeableWindow) {
    window_.setGeometry(150, 120, 1300, 820);
    auto selector = Selector(QPoint(100, 100));
    Click(selector->Button1);
    EXPECT_EQ(ReadSettingInt(QStringLiteral("WinFrameLeft")), 150);
    EXPECT_EQ(ReadSettingInt(QStringLiteral("WinFrameTop")), 120);
    EXPECT_EQ(ReadSettingInt(QStringLiteral("WinFrameWidth")), 1300);
    EXPECT_EQ(ReadSettingInt(QStringLiteral("WinFrameHeight")), 820);

    // Another sizeable window: F11 twice brings it to the stored frame.
    TDialogSizeableForm other(QStringLiteral("OtherForm"), QSize(640, 480));
    other.setGeometry(40, 40, 500, 400);
    other.show();
    QTest::keyClick(&other, Qt::Key_F11);
    QTest::keyClick(&other, Qt::Key_F11);
    EXPECT_EQ(other.geometry(), QRect(150, 120, 1300, 820));

    // "Fjordkontor" gives the window the stored frame too.
    window_.setGeometry(0, 0, 700, 500);
    selector = Selector(QPoint(100, 100));
    Click(selector->WindowFrameList1->SpeedButton25);
    EXPECT_EQ(window_.geometry(), QRect(150, 120, 1300, 820));
}

TEST_F(WindowSelectorTest, MaximisePictureOpensTheSelectorBesideTheWindow) {
    QRect selectorFrame;
    WhenModalShown([&](QWidget* modal) {
        auto* selector = qobject_cast<TSelectWindowForm*>(modal);
        ASSERT_NE(selector, nullptr);
        selectorFrame = selector->geometry();
        Click(selector->WindowFrameList1->PlacementButtonForTag(3));
    });
    window_.IsSized = 0;
    Click(window_.MaxWindowImage);
    EXPECT_EQ(selectorFrame.right(), QRect(300, 200, 800, 600).right());
    EXPECT_EQ(selectorFrame.top(), 200);
    EXPECT_EQ(window_.geometry(), QRect(0, 0, 960, 1080));
    EXPECT_EQ(window_.IsSized, 1);

    // With Shift held the picture goes straight to the default frame.
    WriteDefaultFrame(QRect(50, 60, 900, 650));
    QTest::mouseClick(window_.MaxWindowImage, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(window_.geometry(), QRect(50, 60, 900, 650));
    EXPECT_EQ(window_.IsSized, 0);
}

}  // namespace
}  // namespace dumpvakt
