#include "editor/ui/editordocument.h"

#include "platform/ui/textpositions.h"

#include "editor/documentloader.h"
#include "platform/scopedflag.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

#include <sys/stat.h>

namespace qb {

namespace {

bool IsAscii(std::string_view text) {
    unsigned char all = 0;
    for (unsigned char c : text) all |= c;
    return all < 0x80;
}

QString ToQString(std::string_view bytes, bool ascii) {
    const int n = static_cast<int>(bytes.size());
    return ascii ? QString::fromLatin1(bytes.data(), n) : FromBytes(bytes);
}

// Marks the widget changes that the document makes itself.
using TApplying = TScopedFlag;

constexpr std::size_t MinPiece = 64 * 1024;
constexpr std::size_t MaxPiece = 8 * 1024 * 1024;

}  // namespace

TEditorDocument::TEditorDocument(QPlainTextEdit* editor)
    : QObject(editor), FEditor(editor), FViewTimer(new QTimer(this)) {
    FViewTimer->setSingleShot(true);
    connect(FViewTimer, &QTimer::timeout, this, &TEditorDocument::ViewStep);
    connect(FEditor, &QPlainTextEdit::textChanged, this, &TEditorDocument::WidgetTextChanged);
    connect(FEditor, &QPlainTextEdit::cursorPositionChanged, this, &TEditorDocument::WidgetCursorMoved);
    connect(FEditor, &QPlainTextEdit::selectionChanged, this, &TEditorDocument::WidgetCursorMoved);
    FEditor->installEventFilter(this);
    FEditor->viewport()->installEventFilter(this);
    SetTabStops();
}

// A tab stop every eight characters, as plain text editors have them.
void TEditorDocument::SetTabStops() {
    FEditor->setTabStopDistance(8 * FEditor->fontMetrics().horizontalAdvance(u' '));
}

// ---- the text ------------------------------------------------------------------

std::string_view TEditorDocument::Text() {
    Pull();
    return FBytes.Whole();
}

std::size_t TEditorDocument::Length() {
    Pull();
    return FBytes.Size();
}

std::size_t TEditorDocument::Find(std::string_view what, std::size_t from) {
    Pull();
    const auto [first, second] = FBytes.Pieces();
    return FindInPieces(first, second, what, from);
}

std::size_t TEditorDocument::Skip(std::size_t from, std::size_t units, TCharCount count) {
    Pull();
    const auto [first, second] = FBytes.Pieces();
    return SkipInPieces(first, second, from, units, count);
}

// Takes over what the user typed into the widget.
void TEditorDocument::Pull() {
    if (!FUserEdited) return;
    FUserEdited = false;
    QString raw = FEditor->document()->toRawText();  // keeps no-break spaces as they are
    for (QChar& c : raw)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = u'\n';
    // Text the widget had not been given yet stays behind the user's.
    std::string& bytes = FBytes.Whole();
    std::string tail = FStale ? std::string() : bytes.substr(std::min(FShown, bytes.size()));
    const QByteArray utf8 = raw.toUtf8();
    bytes.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    FShown = bytes.size();
    bytes += tail;
    FAscii = IsAscii(bytes);
    ForgetPositions(0);
    FStale = false;
    if (!tail.empty()) ScheduleView(0);
}

void TEditorDocument::WidgetTextChanged() {
    if (FApplying) return;
    FUserEdited = true;
    FSelFromWidget = true;
    FSelPending = false;
    emit Changed();
}

void TEditorDocument::WidgetCursorMoved() {
    if (FApplying) return;
    FSelFromWidget = true;
    FSelPending = false;
}

std::size_t TEditorDocument::SelectionStart() {
    Pull();
    if (FSelFromWidget) return ByteOf(FEditor->textCursor().selectionStart());
    return FSelStart;
}

std::size_t TEditorDocument::SelectionLength() {
    Pull();
    if (FSelFromWidget) {
        const QTextCursor c = FEditor->textCursor();
        return ByteOf(c.selectionEnd()) - ByteOf(c.selectionStart());
    }
    return FSelLength;
}

void TEditorDocument::Select(std::size_t start, std::size_t length) {
    Pull();
    FSelStart = std::min(start, FBytes.Size());
    FSelLength = std::min(length, FBytes.Size() - FSelStart);
    FSelFromWidget = false;
    FSelPending = true;
    if (EditorInSync()) ApplySelection();
}

void TEditorDocument::SetSelectionLength(std::size_t length) { Select(SelectionStart(), length); }

void TEditorDocument::ReplaceSelection(std::string_view text) {
    const std::size_t start = SelectionStart();  // pulls
    const std::size_t length = SelectionLength();
    const bool inSync = EditorInSync();
    int from = 0, to = 0;
    if (inSync) {
        from = PositionOf(start);
        to = PositionOf(start + length);
    }
    FBytes.Replace(start, length, text);
    if (FAscii && !IsAscii(text)) FAscii = false;
    ForgetPositions(start);
    if (inSync && !FAscii) {  // the text before start is as it was
        FMapByte = start;
        FMapPosition = from;
    }
    if (inSync) {
        TApplying applying(FApplying);
        QTextCursor c(FEditor->document());
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        c.insertText(ToQString(text, IsAscii(text)));
        FEditor->setTextCursor(c);  // the caret after the new text
        FShown = FBytes.Size();
    } else if (FStale || start < FShown) {
        MarkStale();
    }  // else: only the part the widget has not been given yet changed
    FSelStart = start + text.size();
    FSelLength = 0;
    FSelFromWidget = false;
    FSelPending = !inSync;
    emit Changed();
}

void TEditorDocument::SetText(std::string_view text) {
    Pull();
    const bool differs = FBytes.Whole() != text;
    FSelStart = FSelLength = 0;
    FSelFromWidget = false;
    FSelPending = true;
    if (differs) {
        FBytes.Whole().assign(text);
        FAscii = IsAscii(text);
        ForgetPositions(0);
        MarkStale();
        emit Changed();
    } else if (EditorInSync()) {
        ApplySelection();
    }
}

// ---- loading ---------------------------------------------------------------------

void TEditorDocument::BeginLoad() {
    std::string().swap(FBytes.Whole());  // a large text's memory goes back now
    FAscii = true;
    ForgetPositions(0);
    FUserEdited = false;
    Form = TTextForm();
    FSelStart = FSelLength = 0;
    FSelFromWidget = false;
    FSelPending = true;
    FLoadingText = true;
    FLossy = false;
    MarkStale();
}

bool TEditorDocument::ReadBlock(TDocumentReader& reader) {
    Pull();
    std::string& bytes = FBytes.Whole();
    if (reader.ReadCount() == 0 && bytes.empty()) bytes.reserve(static_cast<std::size_t>(reader.Size()) + 1);
    const std::size_t before = bytes.size();
    const bool more = reader.ReadBlock(bytes);
    if (FAscii && !IsAscii(std::string_view(bytes).substr(before))) FAscii = false;
    if (!FStale && FShown < bytes.size()) ScheduleView(ViewDelayMs);
    return more;
}

void TEditorDocument::SetLossySource(const std::string& path) {
    struct stat st {};
    FLossy = !path.empty() && ::stat(path.c_str(), &st) == 0;
    FLossyDevice = st.st_dev;
    FLossyInode = st.st_ino;
}

bool TEditorDocument::WouldLoseBytes(const std::string& target) const {
    struct stat st {};
    return FLossy && ::stat(target.c_str(), &st) == 0 && st.st_dev == FLossyDevice && st.st_ino == FLossyInode;
}

void TEditorDocument::EndLoad(const TTextForm& form) {
    Form = form;
    FLoadingText = false;
    // The last line may have been waiting for its end. Not at once: All loads
    // many files between two steps of the view, which shows only the last.
    if (!EditorInSync()) ScheduleView(ViewDelayMs);
}

// ---- the view --------------------------------------------------------------------

bool TEditorDocument::EditorInSync() const {
    return !FStale && (FUserEdited || FShown == FBytes.Size());
}

void TEditorDocument::MarkStale() {
    FStale = true;
    FShown = 0;
    ScheduleView(ViewDelayMs);
}

void TEditorDocument::ScheduleView(int delayMs) {
    if (!FViewTimer->isActive() || FViewTimer->remainingTime() > delayMs) FViewTimer->start(delayMs);
}

void TEditorDocument::ClearWidget() {
    TApplying applying(FApplying);
    FEditor->document()->setUndoRedoEnabled(false);  // loading is nothing to undo
    FEditor->clear();
    FShown = 0;
    FStale = false;
}

// Where the piece of the widget's next insertion that should end near limit
// ends: behind a line break, the last before limit or else the first after
// it. The widget lays a line out again, whole, each time text is added to
// it, so a line handed over in parts costs time growing with the square of
// its length. The text's end is a piece's end once the whole file is read;
// until then a line still being read is waited for (FShown: nothing to give).
std::size_t TEditorDocument::PieceEnd(std::size_t limit) {
    const std::string_view bytes = FBytes.Whole();
    if (limit >= bytes.size() && !FLoadingText) return bytes.size();
    limit = std::min(limit, bytes.size());
    const std::size_t before = bytes.substr(FShown, limit - FShown).rfind('\n');
    if (before != std::string_view::npos) return FShown + before + 1;
    const std::size_t after = bytes.find('\n', limit);
    if (after != std::string_view::npos) return after + 1;
    return FLoadingText ? FShown : bytes.size();
}

// Gives the widget the bytes up to end, in one insertion at its end.
void TEditorDocument::ShowPiece(std::size_t end) {
    const std::string& bytes = FBytes.Whole();
    if (!FAscii)  // never split a UTF-8 sequence
        while (end < bytes.size() && end > FShown && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            --end;
    if (end <= FShown) end = bytes.size();
    TApplying applying(FApplying);
    const bool first = FShown == 0;
    QTextCursor c(FEditor->document());
    c.movePosition(QTextCursor::End);
    c.insertText(ToQString(std::string_view(bytes).substr(FShown, end - FShown), FAscii));
    FShown = end;
    // The widget's caret sat where the first piece went in and moved behind it.
    if (first) FEditor->setTextCursor(QTextCursor(FEditor->document()));
}

// One step of catching up, short enough for the window to stay responsive.
void TEditorDocument::ViewStep() {
    if (FUserEdited) return;
    bool waiting = false;  // for the rest of a line still being read
    try {
        // Pieces of about half a step: large enough that the widget's cost
        // per insertion hardly counts, small enough that a step ends near its
        // time. One slow piece (the widget growing its storage, or another
        // program taking the processor) at most halves the size. Emptying a
        // large text (about 1.5 ms per MB) is a step of its own.
        const long long budget = ViewStepMs * 1000000LL;
        QElapsedTimer step;
        step.start();
        if (FStale) ClearWidget();
        long long last = 0;
        while (FShown < FBytes.Size() && step.nsecsElapsed() + last <= budget) {
            const std::size_t end = PieceEnd(FShown + FPiece);
            if (end == FShown) {  // ReadBlock and EndLoad call again
                waiting = true;
                break;
            }
            QElapsedTimer piece;
            piece.start();
            ShowPiece(end);
            last = std::max<long long>(piece.nsecsElapsed(), 1);
            const double change = std::clamp(budget / 2.0 / static_cast<double>(last), 0.5, 2.0);
            FPiece = std::clamp<std::size_t>(static_cast<std::size_t>(static_cast<double>(FPiece) * change),
                                             MinPiece, MaxPiece);
        }
    } catch (const std::exception&) {
        FBytes.Whole().resize(std::min(FShown, FBytes.Size()));
        ForgetPositions(FBytes.Size());
        emit TextCut();
    }
    if (FStale || (FShown < FBytes.Size() && !waiting)) {
        ScheduleView(0);
        return;
    }
    if (FShown == FBytes.Size()) FinishView();
}

void TEditorDocument::FinishView() {
    if (!FEditor->document()->isUndoRedoEnabled()) FEditor->document()->setUndoRedoEnabled(true);
    if (FSelPending) ApplySelection();
}

void TEditorDocument::SyncEditor() {
    if (FUserEdited) return;  // the widget holds the newest text
    FViewTimer->stop();
    try {
        if (FStale) ClearWidget();
        if (FShown < FBytes.Size()) ShowPiece(FBytes.Size());
    } catch (const std::exception&) {
        FBytes.Whole().resize(std::min(FShown, FBytes.Size()));
        ForgetPositions(FBytes.Size());
        emit TextCut();
    }
    FinishView();
}

void TEditorDocument::ApplySelection() {
    TApplying applying(FApplying);
    QTextCursor c(FEditor->document());
    c.setPosition(PositionOf(FSelStart));
    c.setPosition(PositionOf(FSelStart + FSelLength), QTextCursor::KeepAnchor);
    FEditor->setTextCursor(c);
    FEditor->ensureCursorVisible();
    FSelPending = false;
}

// Byte offsets and the widget's positions (UTF-16 units; a line break is one
// of each) are the same while the text is ASCII. Otherwise they are counted
// from the last pair mapped: a run of questions walks forward through the
// text, so the counting stays linear in the text, not in text x questions.
int TEditorDocument::PositionOf(std::size_t byte) const {
    byte = std::min(byte, FBytes.Size());
    if (FAscii) return static_cast<int>(byte);
    int position;
    if (byte >= FMapByte)
        position = FMapPosition + UnitsBetween(FMapByte, byte);
    else if (byte >= FMapByte / 2)
        position = FMapPosition - UnitsBetween(byte, FMapByte);
    else
        position = UnitsBetween(0, byte);
    FMapByte = byte;
    FMapPosition = position;
    return position;
}

// Widget positions (UTF-16 units) the bytes [from, to) take.
int TEditorDocument::UnitsBetween(std::size_t from, std::size_t to) const {
    const auto [first, second] = FBytes.Range(from, to);
    return WidgetPosition(first, first.size()) + WidgetPosition(second, second.size());
}

std::size_t TEditorDocument::ByteOf(int position) const {
    if (position <= 0) return 0;
    if (FAscii) return std::min(static_cast<std::size_t>(position), FBytes.Size());
    std::size_t from = 0;
    if (position >= FMapPosition) {
        from = FMapByte;
        position -= FMapPosition;
    }
    const auto [first, second] = FBytes.Range(from, FBytes.Size());
    const int inFirst = WidgetPosition(first, first.size());
    if (position <= inFirst) return from + ByteOffset(first, position);
    return from + first.size() + ByteOffset(second, position - inFirst);
}

// The text changed from byte from on: pairs mapped behind it no longer hold.
void TEditorDocument::ForgetPositions(std::size_t from) {
    if (FMapByte > from) {
        FMapByte = 0;
        FMapPosition = 0;
    }
}

bool TEditorDocument::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::FontChange:
        if (watched == FEditor) SetTabStops();
        break;
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::FocusIn:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::Drop:
        SyncEditor();  // the user acts on the text as it is
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace qb
