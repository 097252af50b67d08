#pragma once
// The editor's document: its text as bytes with "\n" line breaks, and the
// line-break style it is saved with. The editor widget is only its view.
//
// Giving a QPlainTextEdit text is slow (about 50 ms per MB, and a fixed cost
// for every change), so the widget follows the bytes lazily: at display rate,
// in pieces that keep the window responsive and end at line breaks (it lays a
// line out again whole each time the line grows), and completely whenever the
// user could see or use the difference: before any question box
// (TEditorPrompts), before saving, on the user's input to the widget, and on
// SyncEditor().
// What the user types goes into the widget; the bytes take it over the next
// time they are read.

#include "editor/gaptext.h"
#include "editor/documentsaver.h"
#include "platform/prompt.h"
#include "transform/texttarget.h"

#include <QObject>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class QPlainTextEdit;
class QTimer;

namespace qb {

class TDocumentReader;

class TEditorDocument : public QObject, public ITextTarget {
    Q_OBJECT
public:
    explicit TEditorDocument(QPlainTextEdit* editor);

    // ---- the text, as the transformation passes see it -------------------------
    // The current text, including what the user typed.
    std::string_view Text() override;
    // Over the text as it is held, without making it one piece.
    std::size_t Length() override;
    std::size_t Find(std::string_view what, std::size_t from) override;
    std::size_t Skip(std::size_t from, std::size_t units, TCharCount count) override;
    // Selects bytes; the widget shows the selection, scrolled into view, as
    // soon as it shows the text.
    void Select(std::size_t start, std::size_t length) override;
    void SetSelectionLength(std::size_t length) override;
    // Edits the bytes in place, and the widget at that place only.
    void ReplaceSelection(std::string_view text) override;
    // Replaces the whole text; the widget follows lazily.
    void SetText(std::string_view text) override;

    std::size_t SelectionStart();
    std::size_t SelectionLength();

    // What the text is saved as: the loaded file's own line breaks, encoding
    // and BOM; LF (None) UTF-8 for text from no file.
    TTextForm Form;

    // ---- loading ----------------------------------------------------------------
    // Empties the text; the widget empties at its next update.
    void BeginLoad();
    // Reads the reader's next block into the text; false when reading is over.
    bool ReadBlock(TDocumentReader& reader);
    void EndLoad(const TTextForm& form);
    // Between BeginLoad and EndLoad: the text is only part of its file.
    bool LoadingText() const { return FLoadingText; }

    // The file the text came from when it is not that file's bytes: "?" stand
    // for bytes that are not text, or the text is cut short or missing. Saved
    // over that file (under any of its names) it would destroy those bytes.
    void SetLossySource(const std::string& path);  // "": the text is faithful
    bool WouldLoseBytes(const std::string& target) const;
    bool HasLossySource() const { return FLossy; }

    // ---- the view ---------------------------------------------------------------
    // Brings the widget fully up to date now.
    void SyncEditor();
    // True when the widget shows exactly the text.
    bool EditorInSync() const;

    // How often a running load lets the window handle its events, and how
    // long one step of the widget's catching up may take (ms).
    int EventIntervalMs = 20;
    int ViewStepMs = 20;
    // Delay before the widget follows a change made by the program (ms).
    int ViewDelayMs = 50;

signals:
    // The text changed: the user typed, or the program edited it (loading
    // does not count). The window's Memo2Change.
    void Changed();
    // The widget could not take the whole text; the text was cut to what it
    // shows, so it must not be saved over its file.
    void TextCut();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Pull();
    void WidgetTextChanged();
    void WidgetCursorMoved();
    void MarkStale();
    void ScheduleView(int delayMs);
    void ViewStep();
    void FinishView();
    void ClearWidget();
    std::size_t PieceEnd(std::size_t limit);
    void ShowPiece(std::size_t end);
    void ApplySelection();
    void SetTabStops();
    int PositionOf(std::size_t byte) const;
    std::size_t ByteOf(int position) const;
    int UnitsBetween(std::size_t from, std::size_t to) const;
    void ForgetPositions(std::size_t from);

    QPlainTextEdit* FEditor;
    QTimer* FViewTimer;
    TGapText FBytes;
    bool FAscii = true;          // byte offsets and widget positions agree
    // A byte offset and the widget position it maps to, where mapping resumes.
    mutable std::size_t FMapByte = 0;
    mutable int FMapPosition = 0;
    // The widget shows FBytes[0, FShown) unless FStale (it shows something
    // else) or FUserEdited (it holds text the bytes have not taken over yet).
    std::size_t FShown = 0;
    bool FStale = false;
    bool FUserEdited = false;
    bool FApplying = false;      // the document itself is changing the widget
    bool FLoadingText = false;
    bool FLossy = false;  // FLossyDevice and FLossyInode name that file
    unsigned long long FLossyDevice = 0, FLossyInode = 0;
    std::size_t FPiece = 256 * 1024;
    // Selection in bytes; the widget's own when the user moved it since.
    std::size_t FSelStart = 0;
    std::size_t FSelLength = 0;
    bool FSelPending = false;    // the widget has yet to show FSel*
    bool FSelFromWidget = false;
};

// Asks through another prompt service, with the editor brought up to date
// first, so that every question is asked over the text as it is.
class TEditorPrompts : public IPromptService {
public:
    TEditorPrompts(IPromptService& inner, TEditorDocument& document) : FInner(inner), FDocument(document) {}
    TAnswer Ask(std::string_view text, std::string_view title, int style) override {
        if (BeforeAsk) BeforeAsk();
        FDocument.SyncEditor();
        return FInner.Ask(text, title, style);
    }
    // Whatever else the window must show before a question.
    std::function<void()> BeforeAsk;

private:
    IPromptService& FInner;
    TEditorDocument& FDocument;
};

}  // namespace qb
