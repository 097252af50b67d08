#pragma once
// Arithmetic of the main window's layout: the panes around the splitter, the
// transformation bar, and where a released splitter snaps to. No widgets here;
// the window applies the numbers (and decides how to show negative widths,
// which occur when the splitter sits at the right edge).

namespace qb {

struct TRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

// Left edge and width of a control whose top and height stay as designed.
struct TSpan {
    int Left = 0, Width = 0;
};

inline constexpr int MinWindowWidth = 450;
inline constexpr int MinWindowHeight = 400;
inline constexpr int PaneHeightMargin = 45;  // window height - left pane height
inline constexpr int RightPaneMargin = 7;    // window width - right edge of the right pane
inline constexpr int SplitterWidth = 3;
inline constexpr int TransformationBarHeight = 126;
inline constexpr int LeftSnapThreshold = 140;
inline constexpr int RightSnapDistance = 155;

// A narrow button shows its caption only when wider than its threshold.
inline constexpr int ScanCaptionThreshold = 60;       // SpeedButton4
inline constexpr int TransformCaptionThreshold = 85;  // BitBtn2
inline constexpr int PreviousCaptionThreshold = 80;   // BitBtn1
inline constexpr int NextCaptionThreshold = 60;       // BitBtn4
inline constexpr int AllCaptionThreshold = 50;        // BitBtn3
inline constexpr int AbortCaptionThreshold = 60;      // BitBtn5

// The transformation bar Panel5. Defaults are the designed geometry.
struct TBarInput {
    int Width = 466;
    int CheckBox1Left = 4, CheckBox1Width = 61;
    int Label4Width = 19;  // "with"
    int CheckBox2Left = 4, CheckBox2Width = 61;
    int Label5Width = 21;  // "after"
};

struct TBarLayout {
    TSpan Edit2, Edit3;  // Replace row: find, replacement
    int Label4Left = 0;
    TSpan Edit4, Edit5;  // Insert row: text to insert, text after which
    int Label5Left = 0;
    // The five buttons, left to right: BitBtn2 Transform, BitBtn1 Previous,
    // BitBtn4 Next, BitBtn3 All, BitBtn5 Abort.
    TSpan BitBtn2, BitBtn1, BitBtn4, BitBtn3, BitBtn5;
    bool BitBtn2Caption = false, BitBtn1Caption = false, BitBtn4Caption = false;
    bool BitBtn3Caption = false, BitBtn5Caption = false;
};

TBarLayout LayoutTransformationBar(const TBarInput& in);

// The whole window. Window sizes are outer sizes when the margins are the
// defaults; a window that measures its client area instead passes that size
// with its own margins and minimum.
struct TLayoutInput {
    int WindowWidth = 0, WindowHeight = 0;
    int SplitterLeft = 141;  // left edge of Panel2
    int HeightMargin = PaneHeightMargin;
    int WidthMargin = RightPaneMargin;
    int MinWidth = MinWindowWidth, MinHeight = MinWindowHeight;
    int ListBox1Top = 168;
    TBarInput Bar;  // its Width is ignored: the bar spans the right pane
};

struct TFormLayout {
    int WindowWidth = 0, WindowHeight = 0;  // after enforcing the minimum
    TRect Panel1;                           // left pane
    TRect Panel2;                           // splitter
    TRect Panel3;                           // right pane
    TRect Panel4;                           // editor pane, inside Panel3 below the bar
    TRect Panel5;                           // transformation bar, inside Panel3 at its top
    int ListBox1Height = 0;
    int SpeedButton4Width = 0;  // the scan button, stretched with the left pane
    bool SpeedButton4Caption = false;
    int Label2Width = 0;  // the folder label, stretched with the left pane
    TBarLayout Bar;
};

TFormLayout LayoutForm(const TLayoutInput& in);

// Where a dragged splitter goes while the pointer is x pixels into it.
int SplitterDragPosition(int splitterLeft, int x);

// Where a released splitter comes to rest: near the left edge it collapses
// the left pane, near the right edge the right pane.
int SnapSplitter(int left, int clientWidth, int splitterWidth = SplitterWidth);

}  // namespace qb
