// The framework's placement rules as tables of cases: remembered positions, the default frame of
// the sizeable windows, the border rule, the window selector's tags and the prompts' layout.
#include "ui/dyn_menu_layout.h"
#include "ui/frame_geometry.h"
#include "ui/prompt_geometry.h"
#include "ui/window_placement.h"

#include <gtest/gtest.h>

#include <optional>

namespace dumpvakt {
namespace {

// Renders a rectangle as "x,y wxh" so a failed table case prints readably.
std::string Text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// The two bounds records are a single 1920 x 1080 desktop and one extended by a 1280-wide monitor
// at x -1280. Each case also names the monitor the place falls on.
TEST(FrameRules, RememberedPositionIsBroughtBackOnScreen) {
    const DesktopBoundsRecord single{1920, 1080, 0, 0};
    const DesktopBoundsRecord withLeftMonitor{1920, 1080, -1280, 0};
    const QRect primary(0, 0, 1920, 1080);
    const QRect left(-1280, 0, 1280, 1024);
    struct Case {
        QPoint remembered;
        DesktopBoundsRecord bounds;
        QRect monitor;
        bool notAdjust;
        QPoint expected;
    } cases[] = {
        {{5000, 100}, single, primary, false, {0, 100}},       // beyond MaxWidth - 100
        {{5000, 100}, single, primary, true, {5000, 100}},     // "NotAdjustWindowToScreen"
        {{1820, 1050}, single, primary, false, {1820, 1050}},  // exactly on both limits
        {{1821, 1051}, single, primary, false, {0, 0}},
        {{-10, -5}, single, primary, false, {0, 0}},           // above and left of the desktop
        {{-900, 40}, withLeftMonitor, left, false, {-900, 40}},
        {{-1300, 40}, withLeftMonitor, left, false, {-1280, 40}},
    };
    // 1820, 1050 is kept while 1821, 1051 falls back to 0, 0, so both limits are inclusive. On the
    // left monitor, -1300 is moved to that monitor's left edge, -1280, and y 40 is kept.
    for (const Case& c : cases)
        EXPECT_EQ(RepairRememberedPosition(c.remembered, c.bounds, c.monitor, c.notAdjust), c.expected)
            << c.remembered.x() << "," << c.remembered.y();
}

// A width of 200 or less becomes 1920 - 100 = 1820 and 201 is kept. A height below 56 becomes 1040
// - 50 = 990. An all-zero frame takes the whole work area.
TEST(FrameRules, SizeableWindowWithoutRememberedSizeTakesTheDefaultFrame) {
    const QRect workArea(0, 0, 1920, 1040);
    struct Case {
        DefaultFrame frame;
        QRect expected;
    } cases[] = {
        {{100, 50, 1200, 800}, QRect(100, 50, 1200, 800)},
        {{100, 50, 200, 800}, QRect(100, 50, 1820, 800)},  // width 200 or less: work area less left
        {{100, 50, 201, 800}, QRect(100, 50, 201, 800)},
        {{100, 50, 1200, 56}, QRect(100, 50, 1200, 56)},   // height 56 stays
        {{100, 50, 1200, 55}, QRect(100, 50, 1200, 990)},  // below 56: work area less top
        {{0, 0, 0, 0}, QRect(0, 0, 1920, 1040)},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(DefaultFramePlacement(c.frame, workArea)), Text(c.expected));

    // Below the minimum on both sides (199 x 54), the size is raised to 400 x 200; 200 x 55 passes
    // unchanged.
    EXPECT_EQ(EnforceSizeableMinimum(QSize(199, 54)), QSize(400, 200));
    EXPECT_EQ(EnforceSizeableMinimum(QSize(200, 55)), QSize(200, 55));
}

// Either the exact work area or the exact screen drops the border; a one-pixel shift or a smaller
// width or height keeps it.
TEST(FrameRules, BorderDisappearsOnlyWhenTheWindowFillsTheWorkArea) {
    const QRect workArea(0, 0, 1920, 1040);
    const QRect screen(0, 0, 1920, 1080);
    struct Case {
        QRect window;
        bool noBorder;
    } cases[] = {
        {QRect(0, 0, 1920, 1040), true},
        {QRect(0, 0, 1920, 1080), true},  // the full screen height counts too
        {QRect(1, 0, 1920, 1040), false}, // moved by one pixel
        {QRect(0, 0, 1919, 1040), false},
        {QRect(0, 0, 1920, 1000), false},
    };
    for (const Case& c : cases) EXPECT_EQ(WantsNoBorder(c.window, workArea, screen), c.noBorder) << Text(c.window);
    // FillsWorkArea is narrower than WantsNoBorder: the full-screen rectangle does not count for
    // it.
    EXPECT_TRUE(FillsWorkArea(QRect(0, 0, 1920, 1040), workArea));
    EXPECT_FALSE(FillsWorkArea(QRect(0, 0, 1920, 1080), workArea));
    // The halves are truncated: 601 / 2 = 300 and 301 / 2 = 150, taken from the centre 960, 520,
    // giving 660, 370.
    EXPECT_EQ(CenteredPosition(QSize(601, 301), workArea), QPoint(960 - 300, 520 - 150));
    EXPECT_EQ(DragPositionText(QPoint(120, 80)), QStringLiteral("120x80"));
}

// Tags 0 to 24 give a rectangle, and 25 or -1 give none. With a 1040 work area a third is 346 and
// the bottom row starts at 692, which is 2 × 346; on the 1280 x 1024 monitor a cell is 426 x 341,
// so tag 24 starts at 1920 + 852, 682.
TEST(SelectorRules, PlacementTagsOnAMonitor) {
    const MonitorInfo fullHd{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)};
    const MonitorInfo right{QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024)};
    struct Case {
        int tag;
        const MonitorInfo* monitor;
        bool keepTaskbar;
        std::optional<QRect> expected;
    } cases[] = {
        {0, &fullHd, true, QRect(0, 0, 1920, 1040)},
        {0, &fullHd, false, QRect(0, 0, 1920, 1080)},
        {2, &fullHd, false, QRect(0, 540, 1920, 540)},
        {4, &fullHd, true, QRect(960, 0, 960, 1040)},
        {5, &fullHd, false, QRect(240, 135, 1440, 810)},
        {8, &fullHd, false, QRect(1280, 0, 640, 1080)},
        {11, &fullHd, true, QRect(0, 692, 1920, 346)},
        {15, &fullHd, false, QRect(960, 540, 960, 540)},
        {16, &fullHd, false, QRect(0, 0, 640, 360)},
        {23, &fullHd, true, QRect(640, 692, 640, 346)},
        {24, &right, false, QRect(1920 + 852, 682, 426, 341)},
        {3, &right, false, QRect(1920, 0, 640, 1024)},
        {25, &fullHd, false, std::nullopt},
        {-1, &fullHd, false, std::nullopt},
    };
    // The presence is checked before the contents, so a missing rectangle is never dereferenced.
    for (const Case& c : cases) {
        const std::optional<QRect> placed = PlacementForTag(c.tag, *c.monitor, c.keepTaskbar);
        ASSERT_EQ(placed.has_value(), c.expected.has_value()) << "tag " << c.tag;
        if (placed) {
            EXPECT_EQ(Text(*placed), Text(*c.expected)) << "tag " << c.tag;
        }
    }
    // With true, the button frame is the work area; the right monitor's work area equals its
    // screen.
    EXPECT_EQ(MonitorButtonFrame(fullHd, true), QRect(0, 0, 1920, 1040));
    EXPECT_EQ(MonitorButtonFrame(right, true), QRect(1920, 0, 1280, 1024));
}

TEST(SelectorRules, SelectorStandsAtTheWindowsTopRightAndStaysOnScreen) {
    const QRect screen(0, 0, 1920, 1080);
    // The selector's right edge meets the window's right edge, 100 + 800 = 900, so x is 500 and y
    // is the window's top, 50.
    EXPECT_EQ(SelectorPosition(QSize(400, 300), QRect(100, 50, 800, 600), screen), QPoint(500, 50));
    // From the window's top at 900, a 300-high selector would pass 1080, so it is pulled up to
    // 1080 - 300 = 780.
    EXPECT_EQ(SelectorPosition(QSize(400, 300), QRect(100, 900, 800, 100), screen), QPoint(500, 780));
}

// The width is the text width plus 50, but never under 812: 763 gives 813 and 1000 gives 1050. The
// yes button's right edge and the no button's left edge each stand 45 from the middle, 406.
TEST(PromptRules, YesNoWindowWidensAndStaysOnTheDesktop) {
    EXPECT_EQ(YesNoWindowWidth(812, 700), 812);
    EXPECT_EQ(YesNoWindowWidth(812, 763), 813);
    EXPECT_EQ(YesNoWindowWidth(812, 1000), 1050);
    EXPECT_EQ(YesButtonLeft(812, 201), 406 - 45 - 201);
    EXPECT_EQ(NoButtonLeft(812), 406 + 45);

    // The window is centred on the anchor (812 / 2 = 406, 267 / 2 = 133) and then clamped: the top
    // to 0, and the left to 3200 - 812 = 2388 at the right edge.
    const QRect desktop(0, 0, 3200, 1080);
    struct Case {
        QPoint anchor;
        QPoint expected;
    } cases[] = {
        {{960, 540}, {960 - 406, 540 - 133}},
        {{960, 50}, {554, 0}},        // would start above the desktop
        {{3100, 540}, {3200 - 812, 407}},  // would reach beyond its right edge
    };
    for (const Case& c : cases) EXPECT_EQ(YesNoWindowPosition(QSize(812, 267), c.anchor, desktop), c.expected);
}

// The word for password masks the field in any letter case, and so does the card scan question.
// "Kortkode:" masks only when capitalised.
TEST(PromptRules, InputPromptMaskingAndWidth) {
    struct MaskCase {
        const char* question;
        bool masked;
    } masks[] = {
        {"Passord til firmadatabasen", true},
        {"Gammalt passord:", true},
        {"Enter PassWord", true},
        {"Skann/les inn kort", true},
        {"Kortkode:", true},
        {"kortkode:", false},
        {"Database", false},
    };
    for (const MaskCase& c : masks) EXPECT_EQ(InputPromptMasked(QString::fromUtf8(c.question)), c.masked) << c.question;

    // 660 is 550 + 2 × 55, the same rule as the prompt test, where the width is the question's
    // advance plus twice the close picture's width. Short questions get 300 or 600, and the SQL
    // question takes the whole 1920.
    EXPECT_EQ(InputPromptWidth(QStringLiteral("Tal"), 30, 55, 1920), 300);
    EXPECT_EQ(InputPromptWidth(QStringLiteral("Namn"), 40, 55, 1920), 600);
    EXPECT_EQ(InputPromptWidth(QStringLiteral("Lang"), 550, 55, 1920), 660);
    EXPECT_EQ(InputPromptWidth(QStringLiteral("Utfør SQL:"), 80, 55, 1920), 1920);
}

// The height is a 20 margin, a 34 back picture strip, a 10 gap, 7 lines of 40 and a 20 margin:
// 364. The first line top is 64 = 20 + 34 + 10.
TEST(MenuRules, VerticalLayoutOfSevenEntries) {
    VerticalMenuInput input;
    input.lines = 7;
    input.showImages = true;
    input.showBackImage = true;
    input.labelWidth = 150;
    VerticalMenuLayout layout = LayOutVerticalMenu(input);
    EXPECT_EQ(layout.size.height(), 20 + 34 + 10 + 7 * 40 + 20);
    EXPECT_EQ(layout.size.height(), 364);
    EXPECT_EQ(layout.labelLeft, 70);
    EXPECT_EQ(layout.size.width(), 20 + 150 + 30 + 50);
    EXPECT_EQ(layout.lineTops.front(), 64);
    EXPECT_EQ(layout.backImage, QPoint(10, 10));

    input.showImages = false;
    input.lineHeight = TextLineHeight(21, 1.3);  // 27.3 rounds to 27
    layout = LayOutVerticalMenu(input);
    EXPECT_EQ(layout.labelLeft, 20);
    // The line height is TextLineHeight(21, 1.3) = 27, so the height is 64 + 189 + 20 = 273.
    EXPECT_EQ(layout.size.height(), 64 + 7 * 27 + 20);

    input.showCheckBoxes = true;
    input.showBackImage = false;
    // Without the back picture the first line moves up to the top margin, 20, and the tick box
    // column adds 15 + 10 before the text.
    layout = LayOutVerticalMenu(input);
    EXPECT_EQ(layout.labelLeft, 45);
    EXPECT_EQ(layout.size.width(), 20 + 15 + 10 + 150 + 30);
    EXPECT_EQ(layout.lineTops.front(), 20);
}

}  // namespace
}  // namespace dumpvakt
