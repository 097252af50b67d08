/*
 * Pins the integer geometry of the main form. LayoutTransformationBar spreads five buttons and two
 * edit rows across a bar width. LayoutForm enforces a minimum window size, places the panes around
 * a 3-pixel splitter, and hands the right pane's width to the bar. SnapSplitter,
 * StartSplitterPosition, SplitterDragPosition and WindowOnScreen clamp positions. Division
 * truncates toward zero, so collapsed sizes can be zero or negative, and the tables pin those
 * values too.
 */
#include "app/layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

using namespace qb;

namespace qb {
// gtest's EXPECT_EQ on TRect needs this operator, found through namespace qb. It compares all four
// fields.
bool operator==(const TRect& a, const TRect& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Width == b.Width && a.Height == b.Height;
}
// Lets gtest print both rectangles when a comparison fails.
std::ostream& operator<<(std::ostream& os, const TRect& r) {
    return os << '{' << r.Left << ',' << r.Top << ',' << r.Width << ',' << r.Height << '}';
}
}  // namespace qb

namespace {

// Transform, Previous, Next, All, Abort: left to right.
std::vector<int> Lefts(const TBarLayout& b) {
    return {b.BitBtn2.Left, b.BitBtn1.Left, b.BitBtn4.Left, b.BitBtn3.Left, b.BitBtn5.Left};
}
std::vector<int> Widths(const TBarLayout& b) {
    return {b.BitBtn2.Width, b.BitBtn1.Width, b.BitBtn4.Width, b.BitBtn3.Width, b.BitBtn5.Width};
}
std::vector<bool> Captions(const TBarLayout& b) {
    return {b.BitBtn2Caption, b.BitBtn1Caption, b.BitBtn4Caption, b.BitBtn3Caption, b.BitBtn5Caption};
}

// Only window size and splitter are set; every other input keeps its default. The expected values
// show defaults of a 45-pixel height margin and a 7-pixel width margin: 800 by 600 gives a 793 by
// 555 client area.
TFormLayout Layout(int width, int height, int splitterLeft) {
    TLayoutInput in;
    in.WindowWidth = width;
    in.WindowHeight = height;
    in.SplitterLeft = splitterLeft;
    return LayoutForm(in);
}

}  // namespace

// Each button is (width - 30) / 5 wide, starting at 5 with 5 pixels between buttons. For example,
// 330 gives 300 / 5 = 60 and lefts of 5, 70, 135, 200, 265. Each caption shows only above its own
// width: All from 60, Next and Abort from 67, Previous from 82, Transform from 90.
TEST(TransformationBar, ButtonsSpreadEvenly) {
    const struct {
        int BarWidth;
        std::vector<int> Lefts;
        int Width;
        std::vector<bool> Captions;
    } cases[] = {
        {330, {5, 70, 135, 200, 265}, 60, {false, false, false, true, false}},
        {480, {5, 100, 195, 290, 385}, 90, {true, true, true, true, true}},
        {440, {5, 92, 179, 266, 353}, 82, {false, true, true, true, true}},
        {365, {5, 77, 149, 221, 293}, 67, {false, false, true, true, true}},
        {284, {5, 60, 115, 170, 225}, 50, {false, false, false, false, false}},
        {26, {5, 10, 15, 20, 25}, 0, {false, false, false, false, false}},  // -4 / 5 is 0, not -1
        {0, {5, 4, 3, 2, 1}, -6, {false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        TBarInput in;
        in.Width = c.BarWidth;
        const TBarLayout b = LayoutTransformationBar(in);
        EXPECT_EQ(Lefts(b), c.Lefts) << c.BarWidth;
        EXPECT_EQ(Widths(b), std::vector<int>(5, c.Width)) << c.BarWidth;
        EXPECT_EQ(Captions(b), c.Captions) << c.BarWidth;
    }
}

TEST(TransformationBar, EditRowsShareTheRest) {
    TBarInput in;
    in.Width = 466;
    in.CheckBox1Left = 4, in.CheckBox1Width = 61, in.Label4Width = 19;
    in.CheckBox2Left = 6, in.CheckBox2Width = 50, in.Label5Width = 22;
    TBarLayout b = LayoutTransformationBar(in);
    // (466 - 61 - 19 - 25) / 2 = 180
    EXPECT_EQ(b.Edit2.Left, 67);
    EXPECT_EQ(b.Edit2.Width, 180);
    EXPECT_EQ(b.Label4Left, 251);
    EXPECT_EQ(b.Edit3.Left, 274);
    EXPECT_EQ(b.Edit3.Width, 180);
    // (466 - 50 - 22 - 25) / 2 = 184
    EXPECT_EQ(b.Edit4.Left, 58);
    EXPECT_EQ(b.Edit4.Width, 184);
    EXPECT_EQ(b.Label5Left, 246);
    EXPECT_EQ(b.Edit5.Left, 272);
    EXPECT_EQ(b.Edit5.Width, 184);

    // A collapsed bar: (100 - 61 - 19 - 25) / 2 = -5 / 2 = -2, truncated toward zero.
    in.Width = 100;
    b = LayoutTransformationBar(in);
    EXPECT_EQ(b.Edit2.Width, -2);
    EXPECT_EQ(b.Label4Left, 67 - 2 + 4);
    EXPECT_EQ(b.Edit3.Left, 69 + 19 + 4);
    EXPECT_EQ(b.Edit5.Width, (100 - 50 - 22 - 25) / 2);
}

// Width and height are raised to 450 and 400 separately, a negative width included. Panel1 then
// takes the height less the 45-pixel margin.
TEST(FormLayout, EnforcesMinimumSize) {
    const struct {
        int W, H, ExpectedW, ExpectedH;
    } cases[] = {
        {300, 300, 450, 400}, {450, 400, 450, 400}, {451, 401, 451, 401},
        {1000, 100, 1000, 400}, {-5, 2000, 450, 2000},
    };
    for (const auto& c : cases) {
        const TFormLayout l = Layout(c.W, c.H, 141);
        EXPECT_EQ(l.WindowWidth, c.ExpectedW) << c.W << 'x' << c.H;
        EXPECT_EQ(l.WindowHeight, c.ExpectedH) << c.W << 'x' << c.H;
        EXPECT_EQ(l.Panel1.Height, c.ExpectedH - 45) << c.W << 'x' << c.H;
    }
}

// In an 800 by 600 window the client area is 793 by 555. Panel1 runs to the splitter and Panel2 is
// the 3-pixel splitter. Panel3 takes 793 - 144 = 649, and inside it Panel5 is 126 high with Panel4
// below it taking 555 - 126 = 429.
TEST(FormLayout, PanesAroundTheSplitter) {
    const TFormLayout l = Layout(800, 600, 141);
    EXPECT_EQ(l.Panel1, (TRect{0, 0, 141, 555}));
    EXPECT_EQ(l.Panel2, (TRect{141, 0, 3, 555}));
    EXPECT_EQ(l.Panel3, (TRect{144, 0, 649, 555}));
    EXPECT_EQ(l.Panel5, (TRect{0, 0, 649, 126}));
    EXPECT_EQ(l.Panel4, (TRect{0, 126, 649, 429}));
    EXPECT_EQ(l.ListBox1Height, 555 - 168 - 1);
    EXPECT_EQ(l.SpeedButton4Width, 23);  // as designed in a 141-pixel pane
    EXPECT_EQ(l.Label2Width, 104);
    EXPECT_EQ(l.Bar.BitBtn2.Width, (649 - 30) / 5);  // the bar spans the right pane
    EXPECT_EQ(l.Bar.Edit2.Width, (649 - 61 - 19 - 25) / 2);

    // Collapsed left pane: the right pane starts right after the splitter.
    const TFormLayout collapsed = Layout(800, 600, 0);
    EXPECT_EQ(collapsed.Panel1.Width, 0);
    EXPECT_EQ(collapsed.Panel3, (TRect{3, 0, 790, 555}));

    // Collapsed right pane, splitter at client width - 3 (client width 793).
    EXPECT_EQ(Layout(800, 600, 790).Panel3, (TRect{793, 0, 0, 555}));
}

// With both margins zero the client area is the whole window, so the panes span 700 by 500 and
// Panel3 starts at 200 + 3.
TEST(FormLayout, ClientAreaMargins) {
    TLayoutInput in;
    in.WindowWidth = 700;
    in.WindowHeight = 500;
    in.SplitterLeft = 200;
    in.HeightMargin = 0;
    in.WidthMargin = 0;
    in.ListBox1Top = 170;
    const TFormLayout l = LayoutForm(in);
    EXPECT_EQ(l.Panel1, (TRect{0, 0, 200, 500}));
    EXPECT_EQ(l.Panel3, (TRect{203, 0, 497, 500}));
    EXPECT_EQ(l.ListBox1Height, 500 - 170 - 1);
}

// The scan button is the pane width less 118 (141 - 118 = 23). Its caption appears from 61 pixels,
// which means a pane of 179 or more. A collapsed pane gives a negative width.
TEST(FormLayout, ScanCaptionFollowsLeftPane) {
    const struct {
        int PaneWidth, ButtonWidth;
        bool Caption;
    } cases[] = {{141, 23, false}, {178, 60, false}, {179, 61, true}, {300, 182, true}, {0, -118, false}};
    for (const auto& c : cases) {
        const TFormLayout l = Layout(1000, 700, c.PaneWidth);
        EXPECT_EQ(l.SpeedButton4Width, c.ButtonWidth) << c.PaneWidth;
        EXPECT_EQ(l.SpeedButton4Caption, c.Caption) << c.PaneWidth;
    }
}

// Scale multiplies the design constants: the minimum becomes 675 by 600 and Panel5 becomes 189
// high. With zero margins and the splitter at 250, the right pane is 675 - 253 = 422 wide.
TEST(FormLayout, ScalesWithTheFont) {
    TLayoutInput in;
    in.WindowWidth = 300;
    in.WindowHeight = 300;
    in.SplitterLeft = 250;
    in.Scale = 1.5;
    in.HeightMargin = 0;
    in.WidthMargin = 0;
    TFormLayout l = LayoutForm(in);
    EXPECT_EQ(l.WindowWidth, 675);  // 450 and 400 scaled
    EXPECT_EQ(l.WindowHeight, 600);
    EXPECT_EQ(l.Panel5, (TRect{0, 0, 422, 189}));  // 126 scaled
    EXPECT_EQ(l.Panel4, (TRect{0, 189, 422, 411}));
    // (422 - 30) / 5 = 78: wider than All's 50 scaled (75), not than Next's 60 scaled (90).
    EXPECT_EQ(l.Bar.BitBtn3.Width, 78);
    EXPECT_TRUE(l.Bar.BitBtn3Caption);
    EXPECT_FALSE(l.Bar.BitBtn4Caption);
    // The scan button as the window measured it; its caption needs 60 scaled.
    in.SpeedButton4 = {6, 171};
    // With the button measured at left 6 and width 171, its width is the splitter position less
    // 177. The caption needs more than 90: 267 gives 90 without it, and 268 gives 91 with it.
    for (auto [split, caption] : {std::pair{267, false}, std::pair{268, true}}) {
        in.SplitterLeft = split;
        l = LayoutForm(in);
        EXPECT_EQ(l.SpeedButton4Width, split - 177);
        EXPECT_EQ(l.SpeedButton4Caption, caption) << split;
    }

    // A maximized window is as large as the screen makes it, even below the minimum.
    in.EnforceMinimum = false;
    l = LayoutForm(in);
    EXPECT_EQ(l.WindowWidth, 300);
    EXPECT_EQ(l.WindowHeight, 300);
    // The splitter is still 268 from the loop, so the right pane gets 300 - 271 = 29.
    EXPECT_EQ(l.Panel3.Width, 300 - 268 - 3);
}

// Below 140 x scale the splitter snaps to 0. Past the client width less 155 x scale it snaps to
// the client width less the splitter width; in between it is kept. At scale 1 in 800: 139 gives 0,
// 645 stays, and 646 gives 797. At 1.5 the bounds become 210 and 567.
TEST(Splitter, SnapsNearEitherEdge) {
    const struct {
        double Scale;
        int Left, ClientWidth, Expected;
    } cases[] = {
        {1.0, 139, 800, 0},   {1.0, 0, 800, 0},     {1.0, -20, 800, 0},   {1.0, 140, 800, 140},
        {1.0, 645, 800, 645}, {1.0, 646, 800, 797}, {1.0, 800, 800, 797}, {1.0, 900, 800, 797},
        // 140 and 155 grow with the font like everything else.
        {1.5, 209, 800, 0},   {1.5, 210, 800, 210}, {1.5, 567, 800, 567}, {1.5, 568, 800, 797},
        {2.0, 279, 1000, 0},  {2.0, 280, 1000, 280}, {2.0, 690, 1000, 690}, {2.0, 691, 1000, 997},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SnapSplitter(c.Left, c.ClientWidth, SplitterWidth, c.Scale), c.Expected)
            << c.Left << " in " << c.ClientWidth << " at " << c.Scale;
    // This call passes a splitter width of 5 and no scale. 700 lies past 800 - 155, so the result
    // is 800 - 5.
    EXPECT_EQ(SnapSplitter(700, 800, 5), 795);
}

// A stored position below 141 x scale becomes 141 x scale. One that leaves the right pane less
// than 290 x scale is pulled back to client width - 3 - 290 x scale: 900 - 3 - 290 = 607. When
// both limits cannot hold, the left minimum wins.
TEST(Splitter, StoredPositionLeavesRoomForBothPanes) {
    const struct {
        int Stored, ClientWidth;
        double Scale;
        int Expected;
    } cases[] = {
        {150, 450, 1.0, 150},   // the default in a window of the minimum size
        {300, 900, 1.0, 300},   // room on both sides: kept
        {0, 900, 1.0, 141},     // a collapsed left pane comes back as designed
        {12, 900, 1.0, 141},    // a value edited by hand
        {-40, 900, 1.0, 141},
        {5000, 900, 1.0, 607},  // from a larger window: the right pane keeps 290
        {897, 900, 1.0, 607},   // a collapsed right pane
        {100, 675, 1.5, 212},   // 141 scaled
        {450, 675, 1.5, 237},   // 675 - 3 - 435
        {100, 300, 1.0, 141},   // no room for both: the left pane wins
    };
    for (const auto& c : cases)
        EXPECT_EQ(StartSplitterPosition(c.Stored, c.ClientWidth, c.Scale), c.Expected)
            << c.Stored << " in " << c.ClientWidth << " at " << c.Scale;
}

// The result is the start position plus the pointer offset less 1: 141 + 10 - 1 = 150, and 141 -
// 40 - 1 = 100.
TEST(Splitter, FollowsThePointer) {
    EXPECT_EQ(SplitterDragPosition(141, 1), 141);
    EXPECT_EQ(SplitterDragPosition(141, 10), 150);
    EXPECT_EQ(SplitterDragPosition(141, -40), 100);
}

// A large font on a small screen: the minimum never asks for more than the
// screen has; without a known screen it is the scaled design size.
TEST(FormLayout, MinimumFitsTheScreen) {
    TLayoutInput in;
    in.WindowWidth = 100;
    in.WindowHeight = 100;
    in.Scale = 2.55;
    in.AvailableWidth = 1278;
    in.AvailableHeight = 990;
    TFormLayout l = LayoutForm(in);
    EXPECT_EQ(l.WindowWidth, 1148);  // 450 x 2.55: fits
    EXPECT_EQ(l.WindowHeight, 990);  // 400 x 2.55 = 1020 would not
    in.AvailableHeight = 0;
    EXPECT_EQ(LayoutForm(in).WindowHeight, 1020);
}

// A stored window stays as stored while it reaches a screen. One off every screen lands on the
// first screen: its right edge is moved onto the screen's (1280 - 800 = 480) and its top is
// clamped to 0, or it is cut to the screen when larger. On first start it is moved inside the
// first screen: 1280 - 1146 = 134 and 1024 - 1018 = 6.
TEST(WindowPlace, OnAReachablePartOfAScreen) {
    const TRect screens[] = {{0, 0, 1280, 1024}, {1280, 0, 1920, 1080}};
    const struct {
        const char* Name;
        TRect Window;
        bool Stored;
        TRect Expected;
    } cases[] = {
        {"stored, inside: as stored", {100, 50, 800, 600}, true, {100, 50, 800, 600}},
        {"stored, larger than the screen but reachable: as stored", {30, 40, 1400, 1100}, true, {30, 40, 1400, 1100}},
        {"stored, on the second screen", {1500, 100, 800, 600}, true, {1500, 100, 800, 600}},
        {"stored, on a screen since unplugged", {3500, 200, 800, 600}, true, {480, 200, 800, 600}},
        {"stored, title bar above every screen", {100, -700, 800, 600}, true, {100, 0, 800, 600}},
        {"stored, too large for the first screen", {-3000, 0, 2000, 1500}, true, {0, 0, 1280, 1024}},
        {"first start, too large, off the bottom", {400, 400, 1146, 1018}, false, {134, 6, 1146, 1018}},
        {"first start, bottom 40 px off", {200, 200, 900, 864}, false, {200, 160, 900, 864}},
        {"first start, fits", {200, 200, 621, 404}, false, {200, 200, 621, 404}},
    };
    for (const auto& c : cases) EXPECT_EQ(WindowOnScreen(c.Window, screens, 2, c.Stored), c.Expected) << c.Name;
    // No screen known: left as it is.
    EXPECT_EQ(WindowOnScreen({5, 5, 10, 10}, nullptr, 0, false), (TRect{5, 5, 10, 10}));
}
