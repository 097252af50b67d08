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

void ShowCaptionIfWide(QAbstractButton* button, const QString& caption, int threshold, double scale) {
    button->setText(button->width() > qRound(threshold * scale) ? caption : QString());
}

}  // namespace

void TMainForm::FormResize() {
    TLayoutState& st = LayoutState;
    const double s = st.Scale;
    if (st.Anchors.empty()) st.Anchors = DesignAnchors(*this);

    // 1. Minimum size. The window manager is told as well, so that it does
    // not offer smaller sizes in the first place.
    const QSize minimum(qRound(MinWindowWidth * s), qRound(MinWindowHeight * s));
    if (minimumSize() != minimum) setMinimumSize(minimum);
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        const int w = width() <= minimum.width() ? minimum.width() : width();
        const int h = height() <= minimum.height() ? minimum.height() : height();
        if (w != width() || h != height()) resize(w, h);
    }

    // 2-4. The panes around the splitter, filling the client area.
    const QWidget* client = centralWidget();
    const int paneHeight = client->height();
    const int splitLeft = Panel2->x();
    SetBounds(Panel1, 0, 0, splitLeft, paneHeight);
    SetBounds(Panel2, splitLeft, 0, SplitterWidth, paneHeight);
    const int rightLeft = splitLeft + SplitterWidth;
    const int rightWidth = client->width() - rightLeft;
    SetBounds(Panel3, rightLeft, 0, rightWidth, paneHeight);
    // 6. The transformation bar on top of the right pane, the editor below.
    const int barHeight = qRound(TransformationBarHeight * s);
    SetBounds(Panel5, 0, 0, rightWidth, barHeight);
    SetBounds(Panel4, 0, barHeight, rightWidth, paneHeight - barHeight);
    for (const TLayoutState::TAnchor& a : st.Anchors) ApplyAnchor(a);

    // 5. The file list down to the bottom of its pane.
    SetBounds(ListBox1, ListBox1->x(), ListBox1->y(), ListBox1->width(), paneHeight - ListBox1->y() - 1);

    // 7-9. The two text rows and the five buttons, from the bar's width as
    // the arithmetic has it (negative when the splitter is at the right edge).
    TBarInput bar;
    bar.Width = rightWidth;
    bar.CheckBox1Left = CheckBox1->x();
    bar.CheckBox1Width = CheckBox1->width();
    bar.Label4Width = Label4->width();
    bar.CheckBox2Left = CheckBox2->x();
    bar.CheckBox2Width = CheckBox2->width();
    bar.Label5Width = Label5->width();
    const TBarLayout b = LayoutTransformationBar(bar);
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
    ShowCaptionIfWide(SpeedButton4, "Scan", ScanCaptionThreshold, s);
    ShowCaptionIfWide(BitBtn2, Transform->text(), TransformCaptionThreshold, s);
    ShowCaptionIfWide(BitBtn1, TransformPrev->text(), PreviousCaptionThreshold, s);
    ShowCaptionIfWide(BitBtn4, TransformNext->text(), NextCaptionThreshold, s);
    ShowCaptionIfWide(BitBtn3, TransformAll->text(), AllCaptionThreshold, s);
    ShowCaptionIfWide(BitBtn5, QStringLiteral("Abort"), AbortCaptionThreshold, s);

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
    Panel2->raise();  // stays visible over the panes while it is dragged
}

void TMainForm::Panel2MouseMove(int x, int) {
    Panel2->move(SplitterDragPosition(Panel2->x(), x), Panel2->y());
}

void TMainForm::Panel2MouseUp(int, int) {
    LayoutState.Dragging = false;
    Panel2->move(SnapSplitter(Panel2->x(), centralWidget()->width(), Panel2->width()), Panel2->y());
    FormResize();
}

}  // namespace qb
