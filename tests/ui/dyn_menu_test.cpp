// The dynamic menu as a real pop-up over a real frame window: the vertical layout of the backup
// window's seven-entry menu, choosing, the ways out with -1, disabled entries, check lists kept
// in the settings and sub-menus.
#include "environment/settings.h"
#include "ui/dialog_sizeable_form.h"
#include "ui/dyn_menu.h"
#include "ui/dyn_menu_form.h"
#include "ui/frame_images.h"
#include "ui/image_button.h"
#include "ui_fixture.h"

#include <QCheckBox>
#include <QTest>

#include <stdexcept>

namespace dumpvakt {
namespace {

// Every menu here is built over one shown sizeable owner at 100, 80, 900 x 700, whose left, top
// and width the vertical menu takes over.
class DynMenuTest : public UiTest {
protected:
    DynMenuTest() : owner_(QStringLiteral("MenuOwner"), QSize(900, 700)) {
        owner_.setGeometry(100, 80, 900, 700);
        owner_.show();
    }
    // Entry i is tagged 10 + i, so a chosen entry's answer can be read straight off its index:
    // entry 3 answers 13 and entry 6 answers 16.
    void SevenEntries(TDynMenu& menu, int kind = 0) {
        InitDynMenu(menu, &owner_, 0, 0, kind);
        const char* captions[] = {"Gjenopprett", "Innstillingar", "Systeminformasjon", "Synkroniser oppsett",
                                  "Programoppdatering", "Heimeside", "Avslutt"};
        for (int i = 0; i < 7; ++i) AddDynMenuItem(menu, i, QString::fromUtf8(captions[i]), QPixmap(), 10 + i);
    }
    // Shows the menu and lets `action` work on the pop-up.
    static int ShowAnd(TDynMenu& menu, std::function<void(TDynMenuForm*)> action) {
        WhenModalShown([action](QWidget* popup) { action(static_cast<TDynMenuForm*>(popup)); });
        return ShowDynMenu(menu);
    }

    TDialogSizeableForm owner_;
};

// The height 364 is 20 + 34 + 10 + 7 × 40 + 20. The first text line is at 64, each line is 40
// high, the text starts at 70 next to the pictures, and the width adds 50 for the picture column.
TEST_F(DynMenuTest, SevenEntryVerticalMenuIs364PixelsHighWithTextAt70) {
    TDynMenu menu;
    SevenEntries(menu);
    EXPECT_EQ(menu.Left, 100);
    EXPECT_EQ(menu.Top, 80);
    EXPECT_EQ(menu.Width, 900);
    EXPECT_TRUE(menu.ShowImages);
    TDynMenuForm form(menu);
    EXPECT_EQ(form.height(), 364);
    EXPECT_EQ(form.pos(), QPoint(100, 80));
    EXPECT_EQ(form.LineLabel(0)->x(), 70);
    EXPECT_EQ(form.LineLabel(0)->y(), 64);
    EXPECT_EQ(form.LineLabel(6)->y(), 64 + 6 * 40);
    EXPECT_TRUE(form.rBackImage->isVisibleTo(&form));
    EXPECT_EQ(form.rBackImage->pos(), QPoint(10, 10));
    EXPECT_EQ(form.width(), 20 + form.LabelWidth + 30 + 50);

    // Pictures hidden by the setting: the smaller font, lines of 1.3 text heights, text at 20.
    WriteSettingBool(QStringLiteral("HideMenuIcons"), true);
    TDynMenu plain;
    SevenEntries(plain);
    EXPECT_FALSE(plain.ShowImages);
    TDynMenuForm small(plain);
    const int line = qRound(QFontMetrics(small.font()).height() * 1.3);
    EXPECT_EQ(small.MenuLineHeight, line);
    EXPECT_LT(line, 40);
    EXPECT_EQ(small.LineLabel(0)->x(), 20);
    EXPECT_EQ(small.height(), 64 + 7 * line + 20);
    EXPECT_EQ(small.width(), 20 + small.LabelWidth + 30);
}

TEST_F(DynMenuTest, ChoosingAnEntryAnswersItsTagAndEveryOtherWayOutAnswersMinusOne) {
    TDynMenu menu;
    SevenEntries(menu);
    // Entry 2 is disabled so that the last case can click it.
    menu.Items[2].Enabled = false;

    // LastDynMenuResult is expected to match the returned tag.
    EXPECT_EQ(ShowAnd(menu, [](TDynMenuForm* form) { QTest::mouseClick(form->LineLabel(3), Qt::LeftButton); }), 13);
    EXPECT_EQ(LastDynMenuResult(), 13);
    EXPECT_EQ(ShowAnd(menu, [](TDynMenuForm* form) { QTest::mouseClick(form->rBackImage, Qt::LeftButton); }), -1);
    // A click elsewhere (sent through the window system, as a real one) closes the menu.
    EXPECT_EQ(ShowAnd(menu,
                      [this](TDynMenuForm*) {
                          // The point (600, 500) in the owner lies at 700, 580 on screen, which is
                          // below the pop-up (it starts at y 80 and is 364 high), so the click
                          // lands outside it.
                          QTest::mouseClick(owner_.windowHandle(), Qt::LeftButton, {}, QPoint(600, 500));
                      }),
              -1);
    // A disabled entry does nothing: the menu stays open for the next click.
    bool stayedOpen = false;
    // The disabled entry's click is followed by a click on entry 6. The answer 16 shows that the
    // first click neither closed the menu nor answered.
    EXPECT_EQ(ShowAnd(menu,
                      [&](TDynMenuForm* form) {
                          QTest::mouseClick(form->LineLabel(2), Qt::LeftButton);
                          stayedOpen = form->isVisible();
                          QTest::mouseClick(form->LineLabel(6), Qt::LeftButton);
                      }),
              16);
    EXPECT_TRUE(stayedOpen);
    // Entry indexes must stay below kDynMenuEntries; the first index past that range throws.
    EXPECT_THROW(AddDynMenuItem(menu, kDynMenuEntries, QStringLiteral("For mykje"), QPixmap(), 1), std::out_of_range);
}

// Kind 5 is a check list: it shows no pictures, and its ticks are kept as settings named after
// menu.Name, `Kolonner_<index>`.
TEST_F(DynMenuTest, CheckListShowsAndStoresItsTicks) {
    TDynMenu menu;
    InitDynMenu(menu, &owner_, 10, 20, 5);
    menu.Name = QStringLiteral("Kolonner");
    for (int i = 0; i < 3; ++i) AddDynMenuItem(menu, i, QStringLiteral("Kolonne %1").arg(i), QPixmap(), 30 + i);
    EXPECT_FALSE(menu.ShowImages);
    // Entry 1 is ticked in advance, to check that the pop-up reads the stored ticks.
    WriteSettingBool(QStringLiteral("Kolonner_1"), true);

    bool tickShown = false;
    int labelLeft = 0;
    EXPECT_EQ(ShowAnd(menu,
                      [&](TDynMenuForm* form) {
                          tickShown = form->LineTick(1)->isChecked() && !form->LineTick(0)->isChecked();
                          labelLeft = form->LineLabel(0)->x();
                          QTest::mouseClick(form->LineLabel(0), Qt::LeftButton);
                      }),
              30);
    EXPECT_TRUE(tickShown);
    // The text starts at 45, which is 20 + 15 + 10 for the tick box column, as in the layout rule
    // test.
    EXPECT_EQ(labelLeft, 45);
    // Choosing entry 0 stores its tick, leaves entry 1's stored tick alone, and leaves entry 2
    // unticked.
    EXPECT_TRUE(ReadSettingBool(QStringLiteral("Kolonner_0")));
    EXPECT_TRUE(ReadSettingBool(QStringLiteral("Kolonner_1")));
    EXPECT_FALSE(ReadSettingBool(QStringLiteral("Kolonner_2")));
}

TEST_F(DynMenuTest, SubMenuAnswersForItsParentAndABackStepKeepsTheParentOpen) {
    TDynMenu sub;
    InitDynMenu(sub, &owner_, 0, 0, 0);
    AddDynMenuItem(sub, 0, QStringLiteral("Alle databasar"), QPixmap(), 71);
    AddDynMenuItem(sub, 1, QStringLiteral("Denne databasen"), QPixmap(), 72);

    TDynMenu menu;
    SevenEntries(menu);
    // The sub-menu hangs on entry 1, so clicking that entry opens it instead of answering.
    menu.Items[1].SubMenu = &sub;
    // The handlers are nested because each must be registered before the click that opens the next
    // pop-up. The sub-menu must open just right of the parent's frame; its back picture closes
    // only the sub-menu. Entry 1 is then clicked again, and the reopened sub-menu's second entry
    // answers for the whole menu.
    const int answer = ShowAnd(menu, [](TDynMenuForm* parent) {
        // First the sub-menu's back picture (the parent stays open), then its second entry.
        WhenModalShown([parent](QWidget* popup) {
            EXPECT_NE(popup, parent);
            EXPECT_EQ(popup->x(), parent->frameGeometry().right() + 1);
            QTest::mouseClick(static_cast<TDynMenuForm*>(popup)->rBackImage, Qt::LeftButton);
            EXPECT_TRUE(parent->isVisible());
            WhenModalShown([](QWidget* again) {
                QTest::mouseClick(static_cast<TDynMenuForm*>(again)->LineLabel(1), Qt::LeftButton);
            });
            QTest::mouseClick(parent->LineLabel(1), Qt::LeftButton);
        });
        QTest::mouseClick(parent->LineLabel(1), Qt::LeftButton);
    });
    // On a vertical menu the sub-menu's tag 72 comes back unchanged.
    EXPECT_EQ(answer, 72);

    // On the horizontal bar the sub-menu's answer carries the entry's number in the hundreds.
    TDynMenu bar;
    // Kind 1 is the horizontal bar.
    InitDynMenu(bar, &owner_, 0, 0, 1);
    AddDynMenuItem(bar, 0, QStringLiteral("Fil"), QPixmap(), 1);
    AddDynMenuItem(bar, 1, QStringLiteral("Verktøy"), QPixmap(), 2);
    bar.Items[1].SubMenu = &sub;
    // The bar's sub-menu answers its own tag 71 plus 200 for the bar's second entry.
    EXPECT_EQ(ShowAnd(bar,
                      [](TDynMenuForm* form) {
                          WhenModalShown([](QWidget* popup) {
                              QTest::mouseClick(static_cast<TDynMenuForm*>(popup)->LineLabel(0), Qt::LeftButton);
                          });
                          QTest::mouseClick(form->LineLabel(1), Qt::LeftButton);
                      }),
              71 + 200);
}

}  // namespace
}  // namespace dumpvakt
