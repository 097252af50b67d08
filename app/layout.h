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
// The narrowest panes a start gives room to, whatever position was stored:
// the left pane as designed, the right one a little less than it gets at
// the default position in a window of the minimum size.
inline constexpr int MinLeftPaneWidth = 141;
inline constexpr int MinRightPaneWidth = 290;

// Design pixels are scaled with the desktop's font; every control, the
// minimum size and the thresholds below are scaled alike.
int Scaled(int designPixels, double scale);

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
    double Scale = 1.0;    // for the caption thresholds; the gaps stay in plain pixels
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

// A control of the left pane that stretches with it: it keeps its left edge
// and its distance to the pane's right edge.
struct TStretched {
    int Left = 0, RightDistance = 0;
};

// The whole window. Window sizes are outer sizes when the margins are the
// defaults; a window that measures its client area instead passes that size
// with its own margins.
struct TLayoutInput {
    int WindowWidth = 0, WindowHeight = 0;
    int SplitterLeft = 141;  // left edge of Panel2
    int HeightMargin = PaneHeightMargin;
    int WidthMargin = RightPaneMargin;
    double Scale = 1.0;            // scales the minimum size, the bar's height and the thresholds
    bool EnforceMinimum = true;    // false while the window system owns the size (maximized)
    // The largest window the screen has room for (in the same measure as
    // WindowWidth and WindowHeight); 0: no limit known.
    int AvailableWidth = 0, AvailableHeight = 0;
    int ListBox1Top = 168;
    TStretched SpeedButton4{4, 114};  // as designed: 4 + 23 + 114 = 141
    TStretched Label2{35, 2};         // 35 + 104 + 2 = 141
    TBarInput Bar;  // its Width and Scale are ignored: the bar spans the right pane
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

// The minimum window size, scaled, but never more than available (0: no
// limit known): a window must fit the screen it is on, also with a large font.
int MinimumWindowExtent(int designPixels, double scale, int available);

// Where a window with outer bounds window goes on screens whose free areas
// (without panels and docks) are areas. Bounds the user stored stay exactly
// as they are while their top edge can still be reached (a strip of the title
// bar lies on a screen); others, and any bounds when stored is false (the
// first start), are made to fit inside the first area: no larger than it,
// moved in as far as needed.
TRect WindowOnScreen(TRect window, const TRect* areas, int areaCount, bool stored);

// Where a dragged splitter goes while the pointer is x pixels into it.
int SplitterDragPosition(int splitterLeft, int x);

// Where a released splitter comes to rest: near the left edge it collapses
// the left pane, near the right edge the right pane. The distances are
// scaled like the rest of the window.
int SnapSplitter(int left, int clientWidth, int splitterWidth = SplitterWidth, double scale = 1.0);

// Where a stored splitter position is put at start: a position that would
// leave either pane too narrow for its controls (a collapsed pane, a value
// from a larger window or edited by hand) is moved so that both have room.
// The left pane wins when the window is too narrow for both.
int StartSplitterPosition(int stored, int clientWidth, double scale);

}  // namespace qb
