#pragma once
// The main window: the folder and file list on the left, the transformation
// bar and the editor on the right. Every command, menu item, button and key
// of the program is one of its handlers, and the state the parts of the
// program share lives in its fields.

#include "app/programenv.h"
#include "discovery/tfilelistchunk.h"
#include "editor/documentsaver.h"
#include "platform/treeaccess.h"
#include "platform/filesystemsync.h"
#include "platform/prompt.h"
#include "platform/ui/services.h"
#include "transform/transformoptions.h"

#include <QMainWindow>
#include <QPointer>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QToolButton;

namespace qb {

class TDocumentReader;

class TDirectoryListBox;
class TFileListView;
class TFileListModel;
class TEditorDocument;
class TEncodingMenu;
class TEditorPrompts;
class TPreviewForm;
class TWindowRun;
class TSaveBehind;
class TRunFileSet;
struct TBehindSave;
class IDriveProvider;

// Where the window finds the desktop; tests put scripted services and
// temporary folders here.
struct TMainFormEnvironment {
    IPromptService* Prompts = nullptr;    // null: message boxes
    IDialogService* Dialogs = nullptr;    // null: the desktop's dialogs
    IShellService* Shell = nullptr;       // null: the desktop's programs
    IDriveProvider* Drives = nullptr;     // null: the mounted volumes
    std::string ExecutablePath;           // empty: the running program
    std::optional<std::string> AppDataFolder;  // unset: the user's config folder
    bool UseAppDataFolder = false;        // take AppDataFolder as given (also when unset: none)
    std::string StartFolder;              // empty: the working folder
};

// The standard error display (message, "." rule, window caption as title).
void ShowStandardError(const std::string& message);

// True while the scan's worker runs; shared by the window and the worker.
extern std::atomic<bool> ScanWorkerBusy;

class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TMainForm(const TMainFormEnvironment& environment = {}, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Set when start-up failed and the program is to end.
    bool TerminateRequested = false;

    // ---- state shared by the parts of the program -----------------------------
    std::unique_ptr<std::vector<std::string>> DriveRoots;
    std::unique_ptr<std::vector<std::string>> DriveLabels;
    int LastDriveIndex = -1;
    bool Scanning = false;
    std::unique_ptr<TFileListChunk> FileList;
    bool ProcessNames = false;
    bool ReadOnlyMode = false;
    bool WordWrapMode = true;
    bool Loading = false;
    std::string SettingsIniPath;
    std::string HelpFilePath;
    int LastIndex = -1;
    bool Modified = false;
    std::string CurrentFile;
    // Where CurrentFile was read from; a save under that path goes there.
    TDocumentPlace CurrentPlace;
    // The folder the list was scanned from, held open: the list's files are
    // read and saved beneath it, never through a link put in it since.
    TTreeRoot ScanRoot;
    bool AbortRequested = false;
    std::atomic<bool> StopRequested{false};
    bool AutoScanSuppressed = true;
    std::string ScanMask;
    bool ScanSubfolders = false;
    bool AllRunning = false;  // the All loop is under way
    // What the run under way did, for the status bar when it ends.
    struct TRunTally {
        std::size_t Changed = 0, Renamed = 0, ReadOnly = 0;
    } Tally;
    int RunDepth = 0;  // runs under way, one inside another
    TFileSystemSync AllWritten;  // where the All under way saved or renamed files
    TRunFileSet* AllFiles = nullptr;  // the files the All under way met

    // ---- controls ---------------------------------------------------------------
    QFrame* Panel1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    TDirectoryListBox* DirectoryListBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    TFileListView* ListBox1 = nullptr;
    TFileListModel* ListBox1Model = nullptr;

    QFrame* Panel2 = nullptr;  // the splitter
    QFrame* Panel3 = nullptr;
    QFrame* Panel5 = nullptr;  // transformation bar
    QCheckBox* CheckBox1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QCheckBox* CheckBox5 = nullptr;
    QCheckBox* CheckBox6 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn5 = nullptr;

    QFrame* Panel4 = nullptr;  // editor pane
    QLineEdit* Edit7 = nullptr;
    QLabel* Label6 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QCheckBox* CheckBox7 = nullptr;
    QCheckBox* CheckBox8 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    TEditorDocument* Document = nullptr;  // the editor's text as bytes; Memo2 shows it
    TEncodingMenu* EncodingMenu = nullptr;  // Format's encoding choice and the file's encoding shown

    // ---- commands -----------------------------------------------------------------
    QAction* Scan = nullptr;
    QAction* Transform = nullptr;
    QAction* TransformAll = nullptr;
    QAction* TransformNext = nullptr;
    QAction* TransformPrev = nullptr;
    QAction* Exit = nullptr;
    QAction* About = nullptr;
    QAction* Save = nullptr;
    QAction* SaveAs = nullptr;
    QAction* Open = nullptr;
    QAction* Load = nullptr;
    QAction* SelectAll = nullptr;
    QAction* Help = nullptr;
    QAction* ChangeFont = nullptr;
    QAction* PreviewAll = nullptr;
    QAction* UndoLastRun = nullptr;

    // ---- menus --------------------------------------------------------------------
    QMenu* File1 = nullptr;
    QMenu* Edit6 = nullptr;
    QMenu* Format1 = nullptr;
    QMenu* Exit2 = nullptr;
    QMenu* Web1 = nullptr;
    QAction *Scan1 = nullptr, *Load2 = nullptr, *Open2 = nullptr, *Save1 = nullptr,
            *Saveas1 = nullptr, *Exit1 = nullptr;
    QAction *Transform2 = nullptr, *Next1 = nullptr, *Next2 = nullptr, *All2 = nullptr,
            *Selectall1 = nullptr, *Readonly1 = nullptr;
    QAction *PreviewAll1 = nullptr, *UndoLastRun1 = nullptr;
    QAction *WordWrap1 = nullptr, *Font1 = nullptr;
    // How occurrences are found (Format menu; transform/ui/patternitems.cpp).
    QAction *RegularExpressions1 = nullptr, *MatchCase1 = nullptr, *WholeWords1 = nullptr,
            *EveryOccurrence1 = nullptr, *PreserveCase1 = nullptr;
    QAction* IncludeVcsFolders1 = nullptr;  // checked: the scan enters .git and its kind
    QAction *Help1 = nullptr, *SendFeedback1 = nullptr, *Reportbug1 = nullptr, *About1 = nullptr;
    QAction* Visittheprogramwebpage1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction *Load1 = nullptr, *Open1 = nullptr, *Scan2 = nullptr;

    // ---- services -----------------------------------------------------------------
    IPromptService& Prompts() { return *FPrompts; }
    IDialogService& Dialogs() { return *FDialogs; }
    IShellService& Shell() { return *FShell; }

    // Runs a command as the user would: nothing happens while it is disabled.
    static void RunCommand(QAction* command);
    // Runs a handler; an error escaping it goes to the standard error display.
    template <class F>
    static void Guarded(F&& handler);

    // ---- start-up, caption and closing ----------------------------------------------
    void FormCreate();
    void FormDestroy();
    void ReadProgramInfo();
    void UpdateCaption();
    void ExitExecute();
    // Returns false when the close is refused.
    bool FormClose();
    void FormKeyPress(char key);

    // ---- settings -------------------------------------------------------------------
    void FormShow();
    void FormHide();

    // ---- layout ---------------------------------------------------------------------
    void FormResize();
    void Panel2MouseDown(int x, int y);
    void Panel2MouseMove(int x, int y);
    void Panel2MouseUp(int x, int y);

    // ---- folder scan and file list ----------------------------------------------------
    void ScanExecute();
    void Edit1KeyPress(char key);
    void DirectoryListBox1Change();
    void AddFoundFile();
    void BuildDriveList();
    void ComboBox1Change();
    void ComboBox1DropDown();

    // ---- transformation -----------------------------------------------------------
    TTransformOptions TransformOptions() const;  // as the transformation bar holds them
    bool TransformDocument();
    bool TransformNextFile(bool askWrap);
    bool LoadAndTransform(int index);
    bool TransformPrevFile(bool askWrap);
    void TransformExecute();
    void TransformNextExecute();
    void TransformPrevExecute();
    void TransformAllExecute();
    void BitBtn5Click();
    void Edit2KeyPress(char key);
    void SetProcessNames(bool value);
    void CheckBox5Click();
    // "12 files changed, 3 renamed, 2 read-only" in the status bar.
    void ShowRunSummary();

    // ---- how occurrences are found -------------------------------------------------
    void CreatePatternItems(QMenu* menu);
    // The Format menu's choices into options.
    void ApplyPatternItems(TTransformOptions& options) const;
    // Brings the items' enabled states and the text boxes' marks in line.
    void PatternItemsChanged();
    // Marks each text box whose text cannot be used as the items ask: red
    // text, the reason as its tool tip.
    void ShowPatternProblems();
    // True, after saying why, when the enabled passes cannot run as asked.
    bool PatternsRefused();

    // ---- preview and undo of a run ----------------------------------------------------
    void PreviewAllExecute();
    void UndoLastRunExecute();
    // Loads path and selects length bytes from offset of its text.
    void ShowChange(const std::string& path, std::size_t offset, std::size_t length);
    // The last one opened, while it is open: the pointer clears itself when
    // the window goes, also when it goes with the main window.
    QPointer<TPreviewForm> PreviewWindow;
    std::unique_ptr<TWindowRun> RunJournal;  // one run per All, step or save

    // ---- editor -----------------------------------------------------------------------
    bool LoadDocument(int index);
    // Opens CurrentFile for reading where it lies and notes its place.
    bool OpenCurrentFile(TDocumentReader& reader);
    void LoadExecute();
    // An encoding chosen under Format: the file shown, unmodified and
    // read-only for want of it, is loaded again in it at once.
    void EncodingChosen();
    void Edit7Change();
    void Memo2Change();
    void SaveExecute();
    // All writes each file on a thread of its own while it loads and
    // transforms the next. Wait waits for that save and keeps a failure;
    // Finish then brings the window back to the failed file and saves it
    // here, with the questions and the offer of Save As that any failed save
    // brings, and returns false.
    bool StartSaveBehind();
    void WaitSaveBehind();
    bool FinishSaveBehind();
    struct TSaveBehindState {
        bool Allowed = false;  // the step of All under way may leave its save behind
        bool Here = false;     // a failed save is made again here
        int Row = -1;          // the list's row when the save in hand began
        std::size_t SelStart = 0, SelLength = 0;
        std::unique_ptr<TBehindSave> Failed;
    } SaveBehind;
    std::unique_ptr<TSaveBehind> SavesBehind;
    void SpeedButton1Click();
    void SaveAsExecute();
    void SetReadOnlyMode(bool value);
    void SetWordWrapMode(bool value);
    void CheckBox7Click();
    void Readonly1Click();
    void CheckBox8Click();
    void WordWrap1Click();
    void ChangeFontExecute();
    void FontDialog1Apply(const QFont& font);
    void SelectAllExecute();
    void OpenExecute();
    void ShowCurrentFileLabel();
    // The window inside a screen's free area (app/ui/onscreen.cpp); bounds
    // the user stored stay as they are while the window can still be reached.
    void KeepOnScreen(bool storedBounds);
    // The largest client size the window's screen has room for; empty: unknown.
    QSize AvailableClientSize() const;
    // Shows a path in the path box. File names are bytes, and one that is not
    // valid UTF-8 shows with replacement characters; as long as the box holds
    // what was shown, the path it stands for is the original bytes.
    void ShowPathBox(const std::string& path);
    std::string PathBoxPath() const;
    std::string PathBoxBytes;
    QString PathBoxText;
    int ListBox1ItemIndex() const;

    // ---- help, feedback and About --------------------------------------------------
    void HelpExecute();
    void Visittheprogramwebpage1Click();
    void AboutExecute();
    void Reportbug1Click();
    void SendFeedback1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void CreateCommands();
    void CreateMenus();
    void ConnectHandlers();
    // Tab order and focus of every control (app/ui/keyboard.cpp).
    void SetUpKeyboard();
    // True when key, on its way to widget, is the window's to handle: Ctrl+Tab
    // out of the editor, an Alt combination that would type a letter.
    bool EditorKey(QWidget* widget, const QKeyEvent* key);
    QAction* NewCommand(const char* name, const char* caption, const char* hint,
                        const QKeySequence& shortcut, int picture);
    QAction* NewMenuItem(QMenu* menu, const char* name, QAction* command);
    bool IsCommandShortcut(const QKeyEvent* key) const;

    std::unique_ptr<TMessageBoxPrompts> FOwnPrompts;
    std::unique_ptr<TDesktopDialogs> FOwnDialogs;
    std::unique_ptr<TDesktopShell> FOwnShell;
    std::unique_ptr<IDriveProvider> FOwnDrives;
    std::unique_ptr<TEditorPrompts> FEditorPrompts;  // brings the window up to date first
    IPromptService* FPrompts = nullptr;
    IDialogService* FDialogs = nullptr;
    IShellService* FShell = nullptr;
    TMainFormEnvironment FEnvironment;
    QTimer* FCaptionTimer = nullptr;
    bool FShownOnce = false;
    bool FDestroyed = false;
    std::vector<QAction*> FCommands;

public:
    // Each part of the program keeps its private working state below.
    IDriveProvider& Drives();
    struct TScanState;
    std::unique_ptr<TScanState> ScanState;  // folder scan, file list view, drive box
    std::string ListBox1Data(int index) const;
    int ListBox1DataFind(const std::string& text) const;
    void ListBox1MouseMove(int x, int y);
    void ListBox1ContextPopup(int x, int y);
    void ListBox1KeyboardSearch(const QString& searchText);
    struct TLayoutState {
        bool Dragging = false;
        // No splitter position was stored and the window starts maximized:
        // the splitter goes to a third of the window as shown, once the
        // window system has made it that large.
        bool SplitterAtAThird = false;
        double Scale = 1.0;  // design pixels to screen pixels at this font
        // A control that keeps its distance to its pane's right (and maybe
        // bottom) edge; distances are taken from the design placement.
        struct TAnchor {
            QWidget* Control = nullptr;
            bool Stretch = true;  // keeps its left edge too, so it widens
            bool Bottom = false;  // keeps its bottom distance, so it grows downwards
            int RightDistance = 0;
            int BottomDistance = 0;
        };
        std::vector<TAnchor> Anchors;  // filled by the first layout
    } LayoutState;
    struct TSettingsState {
        // Qt fonts have no character set; the stored one is kept and written back.
        int FontCharset = 1;
    } SettingsState;
};

template <class F>
void TMainForm::Guarded(F&& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        ShowStandardError(e.what());
    }
}

extern TMainForm* MainForm;

}  // namespace qb
