/*
 * Integer geometry for the main window, with no widgets or state. LayoutForm clamps the window to
 * its scaled minimum and splits it into left pane, splitter and right pane. It puts the
 * transformation bar at the top of the right pane and passes the pane's width to
 * LayoutTransformationBar. Design pixels go through Scaled. The splitter and placement helpers are
 * separate, for the window to call on drag, release, start and restore.
 */
#include "app/layout.h"

#include <algorithm>
#include <cmath>

namespace qb {

// Rounds to nearest, halves away from zero: 141 at scale 1.25 is 176.25, giving 176.
int Scaled(int designPixels, double scale) { return static_cast<int>(std::lround(designPixels * scale)); }

namespace {

int StretchedWidth(const TStretched& control, int paneWidth) {
    return paneWidth - control.Left - control.RightDistance;
}

// Check box, then edit, label and edit sharing what is left of the bar.
void LayoutEditRow(int barWidth, int checkBoxLeft, int checkBoxWidth, int labelWidth, TSpan& first,
                   int& labelLeft, TSpan& second) {
    // Designed bar: (466 - 61 - 19 - 25) / 2 = 180. That gives first {67, 180}, labelLeft 251 and
    // second {274, 180}, ending at 454.
    const int w = (barWidth - checkBoxWidth - labelWidth - 25) / 2;  // truncates toward zero
    first = {checkBoxLeft + checkBoxWidth + 2, w};
    labelLeft = first.Left + w + 4;
    second = {labelLeft + labelWidth + 4, w};
}

}  // namespace

TBarLayout LayoutTransformationBar(const TBarInput& in) {
    TBarLayout out;
    LayoutEditRow(in.Width, in.CheckBox1Left, in.CheckBox1Width, in.Label4Width, out.Edit2, out.Label4Left,
                  out.Edit3);
    LayoutEditRow(in.Width, in.CheckBox2Left, in.CheckBox2Width, in.Label5Width, out.Edit4, out.Label5Left,
                  out.Edit5);

    // Five equal buttons with 5-pixel gaps.
    const int c = (in.Width - 30) / 5;
    // At the designed width c = (466 - 30) / 5 = 87, so the lefts are 5, 97, 189, 281 and 373, and
    // the last button ends at 460.
    out.BitBtn2 = {5, c};
    out.BitBtn1 = {c + 10, c};
    out.BitBtn4 = {2 * c + 15, c};
    out.BitBtn3 = {3 * c + 20, c};
    out.BitBtn5 = {4 * c + 25, c};
    const double s = in.Scale;
    // Strictly wider: a button exactly at its threshold hides its caption.
    out.BitBtn2Caption = c > Scaled(TransformCaptionThreshold, s);
    out.BitBtn1Caption = c > Scaled(PreviousCaptionThreshold, s);
    out.BitBtn4Caption = c > Scaled(NextCaptionThreshold, s);
    out.BitBtn3Caption = c > Scaled(AllCaptionThreshold, s);
    out.BitBtn5Caption = c > Scaled(AbortCaptionThreshold, s);
    return out;
}

TFormLayout LayoutForm(const TLayoutInput& in) {
    TFormLayout out;
    const double s = in.Scale;
    const int minWidth = MinimumWindowExtent(MinWindowWidth, s, in.AvailableWidth);
    const int minHeight = MinimumWindowExtent(MinWindowHeight, s, in.AvailableHeight);
    // A size at or below the minimum snaps to it, except while the window system owns the size.
    out.WindowWidth = in.EnforceMinimum && in.WindowWidth <= minWidth ? minWidth : in.WindowWidth;
    out.WindowHeight = in.EnforceMinimum && in.WindowHeight <= minHeight ? minHeight : in.WindowHeight;

    const int paneHeight = out.WindowHeight - in.HeightMargin;
    out.Panel1 = {0, 0, in.SplitterLeft, paneHeight};
    out.Panel2 = {in.SplitterLeft, 0, SplitterWidth, paneHeight};
    const int rightLeft = out.Panel1.Width + out.Panel2.Width;
    // The width goes negative when the splitter sits near the right edge.
    out.Panel3 = {rightLeft, 0, out.WindowWidth - rightLeft - in.WidthMargin, paneHeight};
    const int barHeight = Scaled(TransformationBarHeight, s);
    // Panel5 and Panel4 are placed relative to Panel3, so both start at top 0 or at the bar's
    // height.
    out.Panel5 = {0, 0, out.Panel3.Width, barHeight};
    out.Panel4 = {0, barHeight, out.Panel3.Width, paneHeight - barHeight};
    out.ListBox1Height = paneHeight - in.ListBox1Top - 1;

    // At the designed splitter position this is 141 - 4 - 114 = 23.
    out.SpeedButton4Width = StretchedWidth(in.SpeedButton4, out.Panel1.Width);
    out.SpeedButton4Caption = out.SpeedButton4Width > Scaled(ScanCaptionThreshold, s);
    out.Label2Width = StretchedWidth(in.Label2, out.Panel1.Width);

    TBarInput bar = in.Bar;
    bar.Width = out.Panel5.Width;
    bar.Scale = s;
    out.Bar = LayoutTransformationBar(bar);
    return out;
}

int SplitterDragPosition(int splitterLeft, int x) {
    // x is measured from the splitter's own left edge.
    return splitterLeft + x - 1;
}

int SnapSplitter(int left, int clientWidth, int splitterWidth, double scale) {
    // Checked in this order, so the right snap wins when both apply. Example: clientWidth 150 and
    // left 60 first become 0, then 0 > -5, giving 147.
    if (left < Scaled(LeftSnapThreshold, scale)) left = 0;
    if (left > clientWidth - Scaled(RightSnapDistance, scale)) left = clientWidth - splitterWidth;
    return left;
}

int StartSplitterPosition(int stored, int clientWidth, double scale) {
    const int lowest = Scaled(MinLeftPaneWidth, scale);
    const int highest = clientWidth - SplitterWidth - Scaled(MinRightPaneWidth, scale);
    // max comes last, so the left pane wins. At clientWidth 400 and scale 1, highest is 107 and
    // the result is 141.
    return std::max(lowest, std::min(stored, highest));
}

}  // namespace qb

namespace qb {

int MinimumWindowExtent(int designPixels, double scale, int available) {
    const int scaled = Scaled(designPixels, scale);
    // An available size of zero or less means no limit.
    return available > 0 ? std::min(scaled, available) : scaled;
}

namespace {

// The part of b that a lies over.
TRect Overlap(const TRect& a, const TRect& b) {
    const int left = std::max(a.Left, b.Left), top = std::max(a.Top, b.Top);
    const int right = std::min(a.Left + a.Width, b.Left + b.Width);
    const int bottom = std::min(a.Top + a.Height, b.Top + b.Height);
    // Disjoint rectangles give zero width or height, never negative.
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// Enough of the top edge to take the window by its title bar.
constexpr int ReachableStrip = 32;

}  // namespace

TRect WindowOnScreen(TRect window, const TRect* areas, int areaCount, bool stored) {
    if (areaCount <= 0) return window;
    if (stored) {
        const TRect strip{window.Left, window.Top, window.Width, std::min(window.Height, ReachableStrip)};
        for (int i = 0; i < areaCount; ++i) {
            const TRect seen = Overlap(strip, areas[i]);
            // The strip must lie on a single area over at least 64 pixels of width (or the whole
            // window if narrower) and over its full height.
            if (seen.Width >= std::min(ReachableStrip * 2, window.Width) && seen.Height >= strip.Height) return window;
        }
    }
    const TRect& area = areas[0];
    // The window shrinks first, so the clamp bounds below never cross.
    window.Width = std::min(window.Width, area.Width);
    window.Height = std::min(window.Height, area.Height);
    window.Left = std::clamp(window.Left, area.Left, area.Left + area.Width - window.Width);
    window.Top = std::clamp(window.Top, area.Top, area.Top + area.Height - window.Height);
    return window;
}

}  // namespace qb
