#include "app/layout.h"

namespace qb {

namespace {

// Designed size of the left pane; controls anchored left and right keep
// their designed distance to its right edge.
constexpr int Panel1DesignWidth = 141;

int StretchedWidth(int designLeft, int designWidth, int paneWidth) {
    const int rightDistance = Panel1DesignWidth - designLeft - designWidth;
    return paneWidth - designLeft - rightDistance;
}

// Check box, then edit, label and edit sharing what is left of the bar.
void LayoutEditRow(int barWidth, int checkBoxLeft, int checkBoxWidth, int labelWidth, TSpan& first,
                   int& labelLeft, TSpan& second) {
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
    out.BitBtn2 = {5, c};
    out.BitBtn1 = {c + 10, c};
    out.BitBtn4 = {2 * c + 15, c};
    out.BitBtn3 = {3 * c + 20, c};
    out.BitBtn5 = {4 * c + 25, c};
    out.BitBtn2Caption = c > TransformCaptionThreshold;
    out.BitBtn1Caption = c > PreviousCaptionThreshold;
    out.BitBtn4Caption = c > NextCaptionThreshold;
    out.BitBtn3Caption = c > AllCaptionThreshold;
    out.BitBtn5Caption = c > AbortCaptionThreshold;
    return out;
}

TFormLayout LayoutForm(const TLayoutInput& in) {
    TFormLayout out;
    out.WindowWidth = in.WindowWidth <= in.MinWidth ? in.MinWidth : in.WindowWidth;
    out.WindowHeight = in.WindowHeight <= in.MinHeight ? in.MinHeight : in.WindowHeight;

    const int paneHeight = out.WindowHeight - in.HeightMargin;
    out.Panel1 = {0, 0, in.SplitterLeft, paneHeight};
    out.Panel2 = {in.SplitterLeft, 0, SplitterWidth, paneHeight};
    const int rightLeft = out.Panel1.Width + out.Panel2.Width;
    out.Panel3 = {rightLeft, 0, out.WindowWidth - rightLeft - in.WidthMargin, paneHeight};
    out.Panel5 = {0, 0, out.Panel3.Width, TransformationBarHeight};
    out.Panel4 = {0, TransformationBarHeight, out.Panel3.Width, paneHeight - TransformationBarHeight};
    out.ListBox1Height = paneHeight - in.ListBox1Top - 1;

    out.SpeedButton4Width = StretchedWidth(4, 23, out.Panel1.Width);
    out.SpeedButton4Caption = out.SpeedButton4Width > ScanCaptionThreshold;
    out.Label2Width = StretchedWidth(35, 104, out.Panel1.Width);

    TBarInput bar = in.Bar;
    bar.Width = out.Panel5.Width;
    out.Bar = LayoutTransformationBar(bar);
    return out;
}

int SplitterDragPosition(int splitterLeft, int x) {
    return splitterLeft + x - 1;
}

int SnapSplitter(int left, int clientWidth, int splitterWidth) {
    if (left < LeftSnapThreshold) left = 0;
    if (left > clientWidth - RightSnapDistance) left = clientWidth - splitterWidth;
    return left;
}

}  // namespace qb
