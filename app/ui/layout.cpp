// Laying the window out for its size and the splitter's position.
//
// The panes fill the client area below the menu bar, so no margins for a
// frame are needed. Design sizes were made for 13-pixel text lines; the
// window scales them (LayoutState.Scale), and with them the minimum size and
// the widths under which the buttons drop their captions, so that a caption
// shown still fits the desktop's font. The gaps of the transformation bar
// stay in plain pixels.

#include "app/layout.h"
#include "app/ui/tmainform.h"
#include "discovery/ui/directorylistbox.h"
#include "discovery/ui/filelistview.h"
#include "editor/ui/encodingmenu.h"
#include "support/shortenpath.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace qb {

namespace {

// A control given a negative size by the arithmetic is shown with none.
void SetBounds(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(left, top, std::max(0, width), std::max(0, height));
}

void SetLeftAndWidth(QWidget* w, const TSpan& span) { SetBounds(w, span.Left, w->y(), span.Width, w->height()); }

// The controls anchored to their pane's right edge, as the panes were built.
std::vector<TMainForm::TLayoutState::TAnchor> DesignAnchors(TMainForm& f) {
    using TAnchor = TMainForm::TLayoutState::TAnchor;
    auto anchor = [](QWidget* w, bool stretch, bool bottom = false) {
        const QWidget* pane = w->parentWidget();
        TAnchor a;
        a.Control = w;
        a.Stretch = stretch;
        a.Bottom = bottom;
        // Nothing reaches past its pane's edge, even where the design did.
        a.RightDistance = std::max(0, pane->width() - w->geometry().right() - 1);
        a.BottomDistance = std::max(0, pane->height() - w->geometry().bottom() - 1);
        return a;
    };
    const TAnchor pathBox = anchor(f.Edit7, true);
    // The file label uses the whole top row, like the path box that covers it.
    TAnchor fileLabel = anchor(f.Label6, true);
    fileLabel.RightDistance = pathBox.RightDistance;
    return {
        anchor(f.ComboBox1, true), anchor(f.DirectoryListBox1, true), anchor(f.Label2, true),
        anchor(f.Edit1, true),     anchor(f.SpeedButton4, true),      anchor(f.CheckBox4, false),
        anchor(f.ListBox1, true),  anchor(f.CheckBox3, true),         pathBox,
        fileLabel,                 anchor(f.SpeedButton3, false),     anchor(f.Memo2, true, true),
        anchor(f.EncodingMenu->Label(), true),
    };
}

void ApplyAnchor(const TMainForm::TLayoutState::TAnchor& a) {
    QWidget* w = a.Control;
    const QWidget* pane = w->parentWidget();
    int left = w->x(), width = w->width(), height = w->height();
    if (a.Stretch) width = pane->width() - left - a.RightDistance;
    else left = pane->width() - a.RightDistance - width;
    if (a.Bottom) height = pane->height() - w->y() - a.BottomDistance;
    SetBounds(w, left, w->y(), width, height);
}

void ShowCaptionIfWide(QAbstractButton* button, const QString& caption, bool wide) {
    button->setText(wide ? caption : QString());
}

void SetBounds(QWidget* w, const TRect& r) { SetBounds(w, r.Left, r.Top, r.Width, r.Height); }

TStretched StretchedAnchor(const std::vector<TMainForm::TLayoutState::TAnchor>& anchors, const QWidget* control) {
    for (const auto& a : anchors)
        if (a.Control == control) return {control->x(), a.RightDistance};
    return {control->x(), 0};
}

}  // namespace

void TMainForm::FormResize() {
    TLayoutState& st = LayoutState;
    if (st.Anchors.empty()) st.Anchors = DesignAnchors(*this);

    // The panes fill the client area: the margins are what the menu bar takes.
    const QWidget* client = centralWidget();
    // Only once the window system has made it larger than its normal bounds.
    if (st.SplitterAtAThird && (windowState() & Qt::WindowMaximized) && size() != normalGeometry().size()) {
        st.SplitterAtAThird = false;
        Panel2->move(StartSplitterPosition(client->width() / 3, client->width(), st.Scale), Panel2->y());
    }
    TLayoutInput in;
    in.WindowWidth = width();
    in.WindowHeight = height();
    in.HeightMargin = height() - client->height();
    in.WidthMargin = width() - client->width();
    in.Scale = st.Scale;
    in.EnforceMinimum = !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    const QSize available = AvailableClientSize();
    in.AvailableWidth = available.width();
    in.AvailableHeight = available.height();
    in.SplitterLeft = Panel2->x();
    in.ListBox1Top = ListBox1->y();
    in.SpeedButton4 = StretchedAnchor(st.Anchors, SpeedButton4);
    in.Label2 = StretchedAnchor(st.Anchors, Label2);
    in.Bar.CheckBox1Left = CheckBox1->x();
    in.Bar.CheckBox1Width = CheckBox1->width();
    in.Bar.Label4Width = Label4->width();
    in.Bar.CheckBox2Left = CheckBox2->x();
    in.Bar.CheckBox2Width = CheckBox2->width();
    in.Bar.Label5Width = Label5->width();
    const TFormLayout l = LayoutForm(in);

    // 1. Minimum size. The window manager is told as well, so that it does
    // not offer smaller sizes in the first place.
    const QSize minimum(MinimumWindowExtent(MinWindowWidth, st.Scale, in.AvailableWidth),
                        MinimumWindowExtent(MinWindowHeight, st.Scale, in.AvailableHeight));
    if (minimumSize() != minimum) setMinimumSize(minimum);
    if (l.WindowWidth != width() || l.WindowHeight != height()) resize(l.WindowWidth, l.WindowHeight);

    // 2-4, 6. The panes around the splitter; the transformation bar on top
    // of the right pane, the editor below. Then what is anchored in them.
    SetBounds(Panel1, l.Panel1);
    SetBounds(Panel2, l.Panel2);
    SetBounds(Panel3, l.Panel3);
    SetBounds(Panel5, l.Panel5);
    SetBounds(Panel4, l.Panel4);
    for (const TLayoutState::TAnchor& a : st.Anchors) ApplyAnchor(a);

    // 5. The file list down to the bottom of its pane.
    SetBounds(ListBox1, ListBox1->x(), ListBox1->y(), ListBox1->width(), l.ListBox1Height);

    // 7-9. The two text rows and the five buttons (the arithmetic may give
    // negative widths when the splitter is at the right edge).
    const TBarLayout& b = l.Bar;
    SetLeftAndWidth(Edit2, b.Edit2);
    Label4->move(b.Label4Left, Label4->y());
    SetLeftAndWidth(Edit3, b.Edit3);
    SetLeftAndWidth(Edit4, b.Edit4);
    Label5->move(b.Label5Left, Label5->y());
    SetLeftAndWidth(Edit5, b.Edit5);
    SetLeftAndWidth(BitBtn2, b.BitBtn2);
    SetLeftAndWidth(BitBtn1, b.BitBtn1);
    SetLeftAndWidth(BitBtn4, b.BitBtn4);
    SetLeftAndWidth(BitBtn3, b.BitBtn3);
    SetLeftAndWidth(BitBtn5, b.BitBtn5);

    // 10. Narrow buttons show only their pictures.
    ShowCaptionIfWide(SpeedButton4, "Scan", l.SpeedButton4Caption);
    ShowCaptionIfWide(BitBtn2, Transform->text(), b.BitBtn2Caption);
    ShowCaptionIfWide(BitBtn1, TransformPrev->text(), b.BitBtn1Caption);
    ShowCaptionIfWide(BitBtn4, TransformNext->text(), b.BitBtn4Caption);
    ShowCaptionIfWide(BitBtn3, TransformAll->text(), b.BitBtn3Caption);
    ShowCaptionIfWide(BitBtn5, QStringLiteral("Abort"), b.BitBtn5Caption);

    // 11. The folder label, shortened to its new width; the file label too.
    const QFontMetrics metrics(Label2->font());
    const std::string folder = ShortenPath(DirectoryListBox1->Directory(), Label2->width(), [&](std::string_view t) {
        return metrics.horizontalAdvance(QString::fromUtf8(t.data(), static_cast<int>(t.size())));
    });
    Label2->setText(QString::fromStdString(folder));
    ShowCurrentFileLabel();
}

void TMainForm::Panel2MouseDown(int, int) {
    LayoutState.Dragging = true;
    LayoutState.SplitterAtAThird = false;  // the user's own place from now on
    Panel2->raise();  // stays visible over the panes while it is dragged
}

void TMainForm::Panel2MouseMove(int x, int) {
    Panel2->move(SplitterDragPosition(Panel2->x(), x), Panel2->y());
}

void TMainForm::Panel2MouseUp(int, int) {
    LayoutState.Dragging = false;
    Panel2->move(SnapSplitter(Panel2->x(), centralWidget()->width(), Panel2->width(), LayoutState.Scale), Panel2->y());
    FormResize();
}

}  // namespace qb
