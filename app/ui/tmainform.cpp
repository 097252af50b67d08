/*
 * Builds the main window and ties its parts together: commands as QActions, then the controls at
 * scaled design positions, then menus that mirror the commands, then the signal handlers and the
 * Tab order, in an order where each step uses what the one before made. Questions and error
 * messages go through an editor-aware prompt wrapper, which is installed as the application's
 * error prompts and passed to the run journal. The first non-spontaneous show applies the stored
 * settings, every non-spontaneous hide writes them, and destruction writes them once more through
 * FormDestroy. An application-wide event filter gives the window's command shortcuts priority over
 * the focused control and handles the editor's special keys.
 */
#include "app/ui/tmainform.h"

#include "app/layout.h"
#include "app/ui/imagelist.h"
#include "app/ui/splittermouse.h"
#include "app/ui/tpreviewform.h"
#include "runs/ui/windowrun.h"
#include "discovery/drives.h"
#include "discovery/ui/directorylistbox.h"
#include "discovery/ui/filelistview.h"
#include "discovery/ui/scanstate.h"
#include "editor/savebehind.h"
#include "editor/ui/editordocument.h"
#include "editor/ui/encodingmenu.h"
#include "editor/ui/pathbox.h"
#include "platform/inifile.h"
#include "platform/safefile.h"
#include "platform/ui/qtext.h"
#include "platform/ui/tapplication.h"
#include "support/inifilechecksum.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace qb {

// Set by the constructor and cleared by the destructor only while it still points at that window.
TMainForm* MainForm = nullptr;
std::atomic<bool> ScanWorkerBusy{false};

void ShowStandardError(const std::string& message) { TApplication::ShowError(message); }

namespace {

// The parent owns each widget through Qt's object tree, so none of them is deleted by hand; the
// object name is the design name.
template <class W>
W* Make(QWidget* parent, const char* name) {
    W* w = new W(parent);
    w->setObjectName(Q(name));
    return w;
}

// No frame, so a child's coordinates start right at the pane's edge.
QFrame* MakePanel(QWidget* parent, const char* name) {
    QFrame* f = Make<QFrame>(parent, name);
    f->setFrameShape(QFrame::NoFrame);
    return f;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption) {
    QLabel* l = Make<QLabel>(parent, name);
    l->setText(Q(caption));
    return l;
}

QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const char* caption, bool checked = false) {
    QCheckBox* c = Make<QCheckBox>(parent, name);
    c->setText(Q(caption));
    c->setChecked(checked);
    return c;
}

// NoFocus keeps Tab off these buttons; SetUpKeyboard later gives five of them TabFocus.
QToolButton* MakeSpeedButton(QWidget* parent, const char* name, const char* hint, int picture) {
    QToolButton* b = Make<QToolButton>(parent, name);
    b->setAutoRaise(true);
    b->setToolTip(Q(hint));
    b->setIcon(ImageListIcon(picture));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// A button shows its command's caption, hint and picture and runs it.
QPushButton* MakeCommandButton(QWidget* parent, const char* name, QAction* command) {
    QPushButton* b = Make<QPushButton>(parent, name);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    // Tooltip, picture and enabled state follow the command on every change. The caption is set
    // only once, outside this lambda, because the layout code blanks it on narrow buttons and
    // restores it from the command's text; copying it on every change would bring it back.
    auto mirror = [b, command] {
        b->setToolTip(command->toolTip());
        b->setIcon(command->icon());
        b->setEnabled(command->isEnabled());
    };
    mirror();
    b->setText(command->text());
    QObject::connect(command, &QAction::changed, b, mirror);
    // Goes through RunCommand, so a click does nothing while the command is disabled.
    QObject::connect(b, &QPushButton::clicked, command, [command] { TMainForm::RunCommand(command); });
    return b;
}

}  // namespace

// ---------------------------------------------------------------------------------

TMainForm::TMainForm(const TMainFormEnvironment& environment, QWidget* parent)
    : QMainWindow(parent), FEnvironment(environment) {
    MainForm = this;
    setObjectName("MainForm");
    // Prompts, dialogs and shell supplied by the environment are used as given. Where one is
    // missing, the window makes and owns its own, and the F pointers point at whichever is in use.
    if (!FEnvironment.Prompts) FOwnPrompts = std::make_unique<TMessageBoxPrompts>();
    if (!FEnvironment.Dialogs) FOwnDialogs = std::make_unique<TDesktopDialogs>();
    if (!FEnvironment.Shell) FOwnShell = std::make_unique<TDesktopShell>();
    FPrompts = FEnvironment.Prompts ? FEnvironment.Prompts : FOwnPrompts.get();
    FDialogs = FEnvironment.Dialogs ? FEnvironment.Dialogs : FOwnDialogs.get();
    FShell = FEnvironment.Shell ? FEnvironment.Shell : FOwnShell.get();
    // Set early so that errors during construction have somewhere to go; it is replaced at 838 by
    // the editor wrapper and reset to null by the destructor.
    TApplication::SetErrorPrompts(FPrompts);

    setWindowTitle("Quillbatch");
    setWindowIcon(ProgramIcon());
    // Must come before CreateControls, because the command buttons read Transform, TransformNext,
    // TransformAll and TransformPrev.
    CreateCommands();
    CreateControls();
    // Every question is asked over the editor's text as it is.
    FEditorPrompts = std::make_unique<TEditorPrompts>(*FPrompts, *Document);
    // From here FPrompts is the wrapper; the inner prompts stay alive in FOwnPrompts or with the
    // environment, and the wrapper asks through them.
    FPrompts = FEditorPrompts.get();
    // A question shows the window as it is now, also during All.
    FEditorPrompts->BeforeAsk = [this] { centralWidget()->setUpdatesEnabled(true); };
    TApplication::SetErrorPrompts(FPrompts);
    // Built after the swap, so the journal's questions also go through the editor wrapper.
    RunJournal = std::make_unique<TWindowRun>(*FPrompts);
    // Needs the controls: the encoding label is placed using SpeedButton5, CheckBox8 and
    // SpeedButton3.
    CreateMenus();
    // Needs both the menus (Readonly1, WordWrap1 and the other plain items) and the controls.
    ConnectHandlers();
    SetUpKeyboard();
    // Always there, so that the panes do not move when a run's summary comes.
    statusBar()->setObjectName("StatusBar1");

    // Initial state; the setters bring their controls in line.
    FileList = std::make_unique<TFileListChunk>();
    ScanState = std::make_unique<TScanState>();
    SetProcessNames(false);
    SetReadOnlyMode(false);
    SetWordWrapMode(true);

    // The design client area is 621 by 404 at scale 1; the menu bar and status bar heights are
    // added on top. Stored settings may later replace this size and the maximized state.
    resize(Scaled(621, LayoutState.Scale),
           Scaled(404, LayoutState.Scale) + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    setWindowState(Qt::WindowMaximized);

    // Once a second the title follows the current file and its modified state.
    FCaptionTimer = new QTimer(this);
    FCaptionTimer->setInterval(1000);
    connect(FCaptionTimer, &QTimer::timeout, this, [this] { UpdateCaption(); });
    FCaptionTimer->start();

    // Installed on the whole application, so key events of every widget pass eventFilter;
    // eventFilter itself keeps only those of this window.
    qApp->installEventFilter(this);
    // Last, because it uses Help, Help1 and DirectoryListBox1.
    FormCreate();
}

// The filter is removed first, so no key event reaches a window that is being torn down.
TMainForm::~TMainForm() {
    qApp->removeEventFilter(this);
    // FormDestroy writes the settings unless it has already run.
    FormDestroy();
    if (MainForm == this) MainForm = nullptr;
    // The prompts set earlier belong to this window and are about to be destroyed.
    TApplication::SetErrorPrompts(nullptr);
}

// A null or disabled command is ignored, so buttons, menu items and the preview's callback all
// honour the enabled state.
void TMainForm::RunCommand(QAction* command) {
    if (command && command->isEnabled()) command->trigger();
}

// The action is added to the window so that its WindowShortcut works wherever the focus is inside
// it. FCommands is the list that IsCommandShortcut scans. A null hint leaves the tooltip and
// status tip empty, and picture -1 gives no picture.
QAction* TMainForm::NewCommand(const char* name, const char* caption, const char* hint,
                               const QKeySequence& shortcut, int picture) {
    auto* a = new QAction(Q(caption), this);
    a->setObjectName(Q(name));
    if (hint) {
        a->setToolTip(Q(hint));
        a->setStatusTip(Q(hint));
    }
    a->setShortcut(shortcut);
    a->setShortcutContext(Qt::WindowShortcut);
    a->setIcon(ImageListIcon(picture));
    a->setIconVisibleInMenu(true);
    addAction(a);
    FCommands.push_back(a);
    return a;
}

// Ctrl+A and Ctrl+V are also the editor's select all and paste; eventFilter lets these commands
// win.
void TMainForm::CreateCommands() {
    Scan = NewCommand("Scan", "Scan", "Scan selected folder", QKeySequence("Ctrl+A"), 4);
    Transform = NewCommand("Transform", "Transform", "Transform selected file", QKeySequence("Ctrl+T"), 8);
    TransformAll = NewCommand("TransformAll", "All", "Transform all files", QKeySequence("Ctrl+Alt+T"), 11);
    TransformNext = NewCommand("TransformNext", "Next", "Transform next file", QKeySequence("Ctrl+N"), 10);
    TransformPrev = NewCommand("TransformPrev", "Previous", "Transform previous file", QKeySequence("Ctrl+P"), 9);
    Exit = NewCommand("Exit", "Exit", "Exit", QKeySequence("Ctrl+E"), 2);
    About = NewCommand("About", "About...", "About...", QKeySequence("Ctrl+Alt+A"), -1);
    Save = NewCommand("Save", "Save", "Save current file", QKeySequence("Ctrl+S"), 0);
    SaveAs = NewCommand("SaveAs", "Save As...", "Save current file at the specified destination",
                        QKeySequence("Ctrl+Alt+S"), 1);
    Open = NewCommand("Open", "Run File", "Open selected file with shell", QKeySequence("Ctrl+R"), -1);
    Load = NewCommand("Load", "View File", "Load selected file", QKeySequence("Ctrl+V"), 7);
    SelectAll = NewCommand("SelectAll", "Select All", "Select all the text", QKeySequence(), -1);
    Help = NewCommand("Help", "Help", nullptr, QKeySequence("Ctrl+H"), 12);
    ChangeFont = NewCommand("ChangeFont", "Font...", nullptr, QKeySequence("Ctrl+F"), 15);
    PreviewAll = NewCommand("PreviewAll", "Preview All...", "Show what All would do, without doing it",
                            QKeySequence("Ctrl+Alt+P"), -1);
    UndoLastRun = NewCommand("UndoLastRun", "Undo Last Run", "Put back the files the last run changed",
                             QKeySequence("Ctrl+Alt+U"), -1);
}

void TMainForm::CreateControls() {
    // Design sizes are for an 8-point font with 13-pixel lines; scale them to
    // the desktop's font so that nothing is clipped. Fonts and check boxes of
    // the desktop are often wider for their height than the design's: the
    // widest check box caption is measured too.
    const QCheckBox widest(QStringLiteral("Include subfolders"));
    // Scale is the larger of the font ratio and the check box ratio, and never below 1. For
    // example, a 16-pixel line gives 16/13 ≈ 1.23, and a 130-pixel "Include subfolders" gives
    // 130/106 ≈ 1.23; 106 is CheckBox4's design width.
    LayoutState.Scale = std::max({1.0, QFontMetrics(font()).height() / 13.0, widest.sizeHint().width() / 106.0});
    const double s = LayoutState.Scale;
    // Edges are scaled rather than sizes, so that controls designed edge to
    // edge stay so and do not overlap by a rounded pixel.
    auto D = [s](int l, int t, int w, int h) {
        // Example: Panel1's right edge is Scaled(141, s), and Panel2 is placed at the same
        // Scaled(141, s), so the two meet exactly.
        const int left = Scaled(l, s), top = Scaled(t, s);
        return QRect(left, top, Scaled(l + w, s) - left, Scaled(t + h, s) - top);
    };

    // The panes are placed by hand in FormResize; no Qt layout is used.
    auto* client = new QWidget(this);
    client->setObjectName("ClientArea");
    setCentralWidget(client);

    Panel1 = MakePanel(client, "Panel1");
    Panel1->setGeometry(D(0, 0, 141, 385));
    ComboBox1 = Make<QComboBox>(Panel1, "ComboBox1");
    ComboBox1->setEditable(false);
    ComboBox1->setGeometry(D(0, 0, 141, 20));
    DirectoryListBox1 = Make<TDirectoryListBox>(Panel1, "DirectoryListBox1");
    DirectoryListBox1->setGeometry(D(0, 20, 141, 85));
    Label1 = MakeLabel(Panel1, "Label1", "Path :");
    Label1->setGeometry(D(4, 108, 31, 13));
    Label2 = MakeLabel(Panel1, "Label2", "");
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    Label2->setGeometry(D(35, 108, 104, 13));
    Label3 = MakeLabel(Panel1, "Label3", "Mask:");
    Label3->setGeometry(D(4, 125, 31, 13));
    Edit1 = Make<QLineEdit>(Panel1, "Edit1");
    // Stored settings replace this mask with their Mask value, which defaults to "*".
    Edit1->setText("*.htm*");
    Edit1->setGeometry(D(35, 122, 99, 19));
    // Text beside the icon; FormResize blanks the caption when the button is narrow.
    SpeedButton4 = MakeSpeedButton(Panel1, "SpeedButton4", "Scan selected folder (Ctrl-c)", 4);
    SpeedButton4->setText("Scan");
    SpeedButton4->setFont(bold);
    SpeedButton4->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SpeedButton4->setGeometry(D(4, 145, 23, 22));
    CheckBox4 = MakeCheckBox(Panel1, "CheckBox4", "Include subfolders", true);
    CheckBox4->setGeometry(D(30, 148, 106, 17));
    ListBox1 = Make<TFileListView>(Panel1, "ListBox1");
    ListBox1Model = new TFileListModel(FileList, ListBox1);
    ListBox1->setGeometry(D(1, 168, 139, 216));

    Panel2 = Make<QFrame>(client, "Panel2");
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel2->setLineWidth(1);
    Panel2->setCursor(Qt::SizeHorCursor);
    Panel2->setToolTip("Drag to resize panels");
    // Only the left edge and the height are scaled; the splitter's width stays SplitterWidth
    // pixels.
    Panel2->setGeometry(Scaled(141, s), 0, SplitterWidth, Scaled(350, s));

    Panel3 = MakePanel(client, "Panel3");
    Panel3->setGeometry(D(144, 0, 466, 369));
    Panel5 = MakePanel(Panel3, "Panel5");
    Panel5->setGeometry(D(0, 0, 466, 164));
    CheckBox1 = MakeCheckBox(Panel5, "CheckBox1", "Replace");
    CheckBox1->setGeometry(D(4, 8, 61, 17));
    Edit2 = Make<QLineEdit>(Panel5, "Edit2");
    Edit2->setGeometry(D(66, 5, 33, 21));
    Label4 = MakeLabel(Panel5, "Label4", "with");
    Label4->setGeometry(D(103, 8, 20, 13));
    Edit3 = Make<QLineEdit>(Panel5, "Edit3");
    Edit3->setGeometry(D(126, 5, 38, 21));
    CheckBox2 = MakeCheckBox(Panel5, "CheckBox2", "Insert");
    CheckBox2->setGeometry(D(4, 33, 61, 17));
    Edit4 = Make<QLineEdit>(Panel5, "Edit4");
    Edit4->setGeometry(D(52, 30, 33, 21));
    Label5 = MakeLabel(Panel5, "Label5", "after");
    Label5->setGeometry(D(89, 33, 22, 13));
    Edit5 = Make<QLineEdit>(Panel5, "Edit5");
    Edit5->setGeometry(D(114, 30, 34, 21));
    CheckBox5 = MakeCheckBox(Panel5, "CheckBox5", "Process file names");
    CheckBox5->setGeometry(D(4, 53, 109, 17));
    CheckBox6 = MakeCheckBox(Panel5, "CheckBox6", "only");
    CheckBox6->setGeometry(D(117, 53, 44, 17));
    CheckBox3 = MakeCheckBox(Panel5, "CheckBox3", "Ask confirmation before transforming and saving", true);
    CheckBox3->setGeometry(D(4, 70, 460, 17));
    // These design lefts overlap, but FormResize sets each button's left and width from the bar
    // layout, keeping only the top and height given here.
    BitBtn2 = MakeCommandButton(Panel5, "BitBtn2", Transform);
    BitBtn2->setGeometry(D(4, 88, 85, 25));
    BitBtn4 = MakeCommandButton(Panel5, "BitBtn4", TransformNext);
    BitBtn4->setGeometry(D(45, 88, 58, 25));
    BitBtn3 = MakeCommandButton(Panel5, "BitBtn3", TransformAll);
    BitBtn3->setGeometry(D(106, 88, 47, 25));
    BitBtn1 = MakeCommandButton(Panel5, "BitBtn1", TransformPrev);
    BitBtn1->setGeometry(D(173, 88, 81, 25));
    // Not a command button: it mirrors no action, and its click calls BitBtn5Click directly.
    BitBtn5 = Make<QPushButton>(Panel5, "BitBtn5");
    BitBtn5->setText("Abort");
    BitBtn5->setToolTip("Abort transformation");
    BitBtn5->setIcon(ImageListIcon(13));
    BitBtn5->setGeometry(D(152, 88, 57, 25));

    Panel4 = MakePanel(Panel3, "Panel4");
    Panel4->setGeometry(D(0, 164, 466, 205));
    Label6 = MakeLabel(Panel4, "Label6", "");
    Label6->setGeometry(D(4, 3, 249, 13));
    Edit7 = Make<TPathBox>(Panel4, "Edit7");
    Edit7->setGeometry(D(1, 0, 461, 21));
    SpeedButton1 = MakeSpeedButton(Panel4, "SpeedButton1", "Save current file (Ctrl-S)", 0);
    SpeedButton1->setGeometry(D(4, 21, 23, 22));
    SpeedButton2 = MakeSpeedButton(Panel4, "SpeedButton2",
                                   "Save current file at the specified destination (Ctrl-Alt-S)", 1);
    SpeedButton2->setGeometry(D(28, 21, 22, 22));
    CheckBox7 = MakeCheckBox(Panel4, "CheckBox7", "Read only");
    CheckBox7->setGeometry(D(57, 24, 73, 17));
    CheckBox8 = MakeCheckBox(Panel4, "CheckBox8", "Word wrap");
    CheckBox8->setGeometry(D(132, 24, 73, 17));
    SpeedButton5 = MakeSpeedButton(Panel4, "SpeedButton5", "Change font", 15);
    SpeedButton5->setGeometry(D(208, 21, 22, 22));
    SpeedButton3 = MakeSpeedButton(Panel4, "SpeedButton3", "Exit (Ctrl-X)", 2);
    SpeedButton3->setGeometry(D(439, 21, 23, 22));
    Memo2 = Make<QPlainTextEdit>(Panel4, "Memo2");
    // Tab types into the editor; EditorKey makes Ctrl+Tab and Ctrl+Shift+Tab leave it.
    Memo2->setTabChangesFocus(false);
    Memo2->setGeometry(D(0, 43, 466, 163));
    // Created here so that the constructor can wrap the prompts around it right after
    // CreateControls.
    Document = new TEditorDocument(Memo2);

    // Ctrl+A and Ctrl+V run the window's commands also where the user types;
    // the text boxes say so, and which keys paste and select all there.
    for (QLineEdit* box : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit7})
        box->setToolTip("Ctrl+A scans and Ctrl+V views the selected file, also in this box.\n"
                        "Paste with Shift+Insert; select all from the right-click menu.");

    // Buttons and labels sized for the real font where the design size is too small.
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, Label3, Label4, Label5, CheckBox1, CheckBox2,
                                                     CheckBox4, CheckBox5, CheckBox6, CheckBox7, CheckBox8})
        w->resize(std::max(w->width(), w->sizeHint().width()), std::max(w->height(), w->sizeHint().height()));
}

// The item carries no shortcut of its own, so a key belongs to the command alone; the text after
// the tab only shows the key in the menu's shortcut column. For example, "Scan" becomes
// "Scan\tCtrl+A".
QAction* TMainForm::NewMenuItem(QMenu* menu, const char* name, QAction* command) {
    auto* item = new QAction(menu);
    item->setObjectName(Q(name));
    auto mirror = [item, command, menu] {
        QString text = command->text();
        if (!command->shortcut().isEmpty())
            text += '\t' + command->shortcut().toString(QKeySequence::NativeText);
        item->setText(text);
        item->setIcon(command->icon());
        item->setToolTip(command->toolTip());
        item->setStatusTip(command->statusTip());
        // The pop-up menu's items keep an enabled state of their own.
        if (menu->objectName() != "PopupMenu1") {
            item->setEnabled(command->isEnabled());
            item->setVisible(command->isVisible());
        }
    };
    mirror();
    // The item is the connection's context, so the mirroring ends when the item is destroyed.
    connect(command, &QAction::changed, item, mirror);
    // A pop-up item enabled on its own still does nothing while its command is disabled, because
    // RunCommand checks the command.
    connect(item, &QAction::triggered, command, [command] { RunCommand(command); });
    menu->addAction(item);
    return item;
}

void TMainForm::CreateMenus() {
    auto separator = [](QMenu* menu, const char* name) { menu->addSeparator()->setObjectName(Q(name)); };
    // These items have no command behind them; ConnectHandlers connects their triggered signal to
    // the handlers directly.
    auto plainItem = [this](QMenu* menu, const char* name, const char* caption, int picture) {
        auto* item = menu->addAction(ImageListIcon(picture), Q(caption));
        item->setObjectName(Q(name));
        return item;
    };
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");

    File1 = bar->addMenu("&File");
    File1->setObjectName("File1");
    Scan1 = NewMenuItem(File1, "Scan1", Scan);
    separator(File1, "N1");
    Load2 = NewMenuItem(File1, "Load2", Load);
    Open2 = NewMenuItem(File1, "Open2", Open);
    separator(File1, "N5");
    Save1 = NewMenuItem(File1, "Save1", Save);
    Saveas1 = NewMenuItem(File1, "Saveas1", SaveAs);
    separator(File1, "N4");
    Exit1 = NewMenuItem(File1, "Exit1", Exit);

    Edit6 = bar->addMenu("&Edit");
    Edit6->setObjectName("Edit6");
    Transform2 = NewMenuItem(Edit6, "Transform2", Transform);
    Next1 = NewMenuItem(Edit6, "Next1", TransformPrev);
    Next2 = NewMenuItem(Edit6, "Next2", TransformNext);
    All2 = NewMenuItem(Edit6, "All2", TransformAll);
    PreviewAll1 = NewMenuItem(Edit6, "PreviewAll1", PreviewAll);
    UndoLastRun1 = NewMenuItem(Edit6, "UndoLastRun1", UndoLastRun);
    separator(Edit6, "N6");
    Selectall1 = NewMenuItem(Edit6, "Selectall1", SelectAll);
    separator(Edit6, "N7");
    Readonly1 = plainItem(Edit6, "Readonly1", "Read Only", -1);
    Readonly1->setCheckable(true);

    Format1 = bar->addMenu("Format");
    Format1->setObjectName("Format1");
    WordWrap1 = plainItem(Format1, "WordWrap1", "Word Wrap", -1);
    WordWrap1->setCheckable(true);
    Font1 = NewMenuItem(Format1, "Font1", ChangeFont);
    // The file's encoding is shown between the editor's switches and the exit button.
    const int encodingLeft = SpeedButton5->geometry().right() + 6;
    // Example: SpeedButton5 at left 208 with width 22 has right() 229, so the label starts at 235;
    // with SpeedButton3 at 439 it is 439 - 4 - 235 = 200 wide.
    EncodingMenu = new TEncodingMenu(Format1, Panel4, QRect(encodingLeft, CheckBox8->y(), SpeedButton3->x() - 4 - encodingLeft,
                                                           CheckBox8->height()));
    connect(EncodingMenu, &TEncodingMenu::Chosen, this, [this] { EncodingChosen(); });
    IncludeVcsFolders1 = plainItem(Format1, "IncludeVcsFolders1", "Include Version-Control Folders", -1);
    IncludeVcsFolders1->setCheckable(true);
    CreatePatternItems(Format1);

    Exit2 = bar->addMenu("&?");
    Exit2->setObjectName("Exit2");
    Help1 = NewMenuItem(Exit2, "Help1", Help);
    separator(Exit2, "N8");
    SendFeedback1 = plainItem(Exit2, "SendFeedback1", "Send Feedback", 16);
    Reportbug1 = plainItem(Exit2, "Reportbug1", "Submit Bug Report...", 16);
    separator(Exit2, "N9");
    About1 = NewMenuItem(Exit2, "About1", About);

    Web1 = bar->addMenu("&Web");
    Web1->setObjectName("Web1");
    Visittheprogramwebpage1 = plainItem(Web1, "Visittheprogramwebpage1", "Visit Homepage", 14);

    // The name must be set before any item is added, because NewMenuItem's mirror checks it at
    // once to keep the pop-up's own enabled state.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    Load1 = NewMenuItem(PopupMenu1, "Load1", Load);
    PopupMenu1->setDefaultAction(Load1);  // shown in bold
    Open1 = NewMenuItem(PopupMenu1, "Open1", Open);
    separator(PopupMenu1, "N3");
    Scan2 = NewMenuItem(PopupMenu1, "Scan2", Scan);
}

void TMainForm::ConnectHandlers() {
    // Each handler runs inside Guarded. Plain menu items reach their handlers here without
    // RunCommand.
    auto on = [this](QAction* command, void (TMainForm::*handler)()) {
        connect(command, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    on(Scan, &TMainForm::ScanExecute);
    on(Transform, &TMainForm::TransformExecute);
    on(TransformAll, &TMainForm::TransformAllExecute);
    on(TransformNext, &TMainForm::TransformNextExecute);
    on(TransformPrev, &TMainForm::TransformPrevExecute);
    on(Exit, &TMainForm::ExitExecute);
    on(About, &TMainForm::AboutExecute);
    on(Save, &TMainForm::SaveExecute);
    on(SaveAs, &TMainForm::SaveAsExecute);
    on(Open, &TMainForm::OpenExecute);
    on(Load, &TMainForm::LoadExecute);
    on(SelectAll, &TMainForm::SelectAllExecute);
    on(Help, &TMainForm::HelpExecute);
    on(ChangeFont, &TMainForm::ChangeFontExecute);
    on(PreviewAll, &TMainForm::PreviewAllExecute);
    on(UndoLastRun, &TMainForm::UndoLastRunExecute);
    on(Readonly1, &TMainForm::Readonly1Click);
    on(WordWrap1, &TMainForm::WordWrap1Click);
    on(SendFeedback1, &TMainForm::SendFeedback1Click);
    on(Reportbug1, &TMainForm::Reportbug1Click);
    on(Visittheprogramwebpage1, &TMainForm::Visittheprogramwebpage1Click);

    auto click = [this](QAbstractButton* button, void (TMainForm::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    // These buttons call the handlers directly rather than through a command, so no command's
    // enabled state is checked for them.
    click(SpeedButton4, &TMainForm::ScanExecute);
    click(BitBtn5, &TMainForm::BitBtn5Click);
    click(CheckBox5, &TMainForm::CheckBox5Click);
    click(SpeedButton1, &TMainForm::SpeedButton1Click);
    click(SpeedButton2, &TMainForm::SaveAsExecute);
    click(CheckBox7, &TMainForm::CheckBox7Click);
    click(CheckBox8, &TMainForm::CheckBox8Click);
    click(SpeedButton5, &TMainForm::ChangeFontExecute);
    click(SpeedButton3, &TMainForm::ExitExecute);

    // Return in these boxes reaches the KeyPress handlers with key code 13; Edit2 to Edit5 share
    // one handler.
    auto enter = [this](QLineEdit* edit, void (TMainForm::*handler)(char)) {
        connect(edit, &QLineEdit::returnPressed, this, [this, handler] { Guarded([&] { (this->*handler)(13); }); });
    };
    enter(Edit1, &TMainForm::Edit1KeyPress);
    for (QLineEdit* e : {Edit2, Edit3, Edit4, Edit5}) enter(e, &TMainForm::Edit2KeyPress);

    // textChanged also fires when the text is set by code, not only when the user types.
    connect(Edit7, &QLineEdit::textChanged, this, [this] { Guarded([&] { Edit7Change(); }); });
    connect(Document, &TEditorDocument::Changed, this, [this] { Guarded([&] { Memo2Change(); }); });
    // Runs outside Guarded, unlike the other reactions here.
    connect(Document, &TEditorDocument::TextCut, this, [this] { SetReadOnlyMode(true); });
    connect(DirectoryListBox1, &TDirectoryListBox::Changed, this,
            [this] { Guarded([&] { DirectoryListBox1Change(); }); });
    // activated fires only on a choice made by the user, so setting the drive from code does not
    // run ComboBox1Change.
    connect(ComboBox1, qOverload<int>(&QComboBox::activated), this,
            [this] { Guarded([&] { ComboBox1Change(); }); });
    // The filter's parent is the window, so it is deleted with it.
    Panel2->installEventFilter(new TSplitterMouse(this));
    // The model made in CreateControls is attached only now.
    ListBox1->setModel(ListBox1Model);
    ListBox1->OnDoubleClick = [this] { Guarded([&] { LoadExecute(); }); };
    ListBox1->OnMouseMove = [this](const QPoint& p) { Guarded([&] { ListBox1MouseMove(p.x(), p.y()); }); };
    ListBox1->OnContextPopup = [this](const QPoint& p) { Guarded([&] { ListBox1ContextPopup(p.x(), p.y()); }); };
    ListBox1->OnKeyboardSearch = [this](const QString& s) { Guarded([&] { ListBox1KeyboardSearch(s); }); };
}

// ---- start-up ----------------------------------------------------------------------

void TMainForm::FormCreate() {
    TProgramEnvironment& env = ProgramEnvironment;
    // Every environment field starts empty; the folder of the executable is joined directly with
    // the data file names.
    env = {};
    const std::string exe = FEnvironment.ExecutablePath.empty() ? ExecutablePath() : FEnvironment.ExecutablePath;
    const std::string folder = ExtractFolder(exe);
    env.DataIniPath = folder + "data.ini";
    env.BugReportTemplatePath = folder + "bugreport.txt";
    env.SuggestionTemplatePath = folder + "suggestion.txt";
    env.GenericName = NameWithoutExtension(exe);

    bool dataFilesValid = false;
    if (FileExists(env.DataIniPath)) {
        try {
            if (std::optional<TIniFile> ini = TIniFile::Load(env.DataIniPath)) {
                // The generic name names both the settings folder and the help file; without a
                // value in data.ini it stays the executable's name without its extension.
                env.GenericName = ini->ReadString("Prog", "FileNameGeneric", env.GenericName);
                dataFilesValid = DataIniIsValid(*ini);
            }
        } catch (const std::exception&) {
            // an unreadable data file is simply not valid
        }
    }

    SettingsIniPath.clear();
    // With UseAppDataFolder the environment's folder is used, which may be empty, instead of the
    // system's.
    std::optional<std::string> appData =
        FEnvironment.UseAppDataFolder ? FEnvironment.AppDataFolder : GetAppDataFolder();
    if (appData) {
        std::string settingsFolder = *appData + "/" + env.GenericName;
        // Only the owner gets access; a failed mkdir is not checked, and settings.ini itself is
        // never created here.
        if (!DirectoryExists(settingsFolder)) ::mkdir(settingsFolder.c_str(), 0700);
        env.SettingsIniPath = settingsFolder + "/settings.ini";
    }

    // With invalid data files the paths are cleared, so later reading and writing of settings find
    // nothing. main checks TerminateRequested and returns without showing the window.
    if (!dataFilesValid) {
        env.DataIniPath.clear();
        env.GenericName.clear();
        env.SettingsIniPath.clear();
        Prompts().Ask("Some important data files are missing or corrupted.\nPlease reinstall the program.",
                      "Error", StyleError);
        TerminateRequested = true;
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }

    SettingsIniPath = env.SettingsIniPath;
    // Uses GenericName, which is empty when the data files are invalid.
    HelpFilePath = folder + "help/" + env.GenericName + ".html";
    if (!FileExists(HelpFilePath)) {
        // Order matters: disabling Help makes the mirror copy its visibility to Help1, so Help1 is
        // hidden only afterwards.
        Help->setEnabled(false);
        Help1->setVisible(false);
    }
    // -1 means no file yet; PreviewAll resets it the same way to start from the first file.
    LastIndex = -1;

    // The folder list starts where the program was started.
    std::string start = FEnvironment.StartFolder;
    if (start.empty()) {
        char cwd[4096];
        // If getcwd fails, for example because the path is longer than the buffer, the list starts
        // at "/".
        start = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
    }
    try {
        DirectoryListBox1->SetDirectory(start);
    } catch (const std::exception&) {
        // A start folder that SetDirectory rejects with an exception falls back to the root.
        DirectoryListBox1->SetDirectory("/");
    }
    BuildDriveList();
}

void TMainForm::FormDestroy() {
    // Runs once even if it is reached twice. Because FormHide runs on every non-spontaneous hide
    // as well, the settings can be written both at closing and here.
    if (FDestroyed) return;
    FDestroyed = true;
    FormHide();
    DriveRoots.reset();
    DriveLabels.reset();
    FileList.reset();
}

void TMainForm::ReadProgramInfo() {
    // When the data files are invalid, DataIniPath is empty.
    ReadProgramInfoFrom(ProgramEnvironment.DataIniPath, ProgramEnvironment.ProgramInfo);
}

// ---- caption and closing ----------------------------------------------------------

void TMainForm::UpdateCaption() {
    const TProgramInfo& info = ProgramEnvironment.ProgramInfo;
    // Example: with file /tmp/a.htm modified, the caption is "/tmp/a.htm* - " followed by the name
    // and version; with no file it is just the name and version.
    std::string caption = info.Name + " " + info.Version;
    if (!CurrentFile.empty()) caption = CurrentFile + (Modified ? "*" : "") + " - " + caption;
    // The title is set only when it changes, but the application title is set on every tick.
    if (windowTitle() != Q(caption)) setWindowTitle(Q(caption));
    TApplication::SetTitle(caption);
}

void TMainForm::ExitExecute() { close(); }

bool TMainForm::FormClose() {
    // Set on every close attempt, before any question is asked.
    AbortRequested = true;
    if (Scanning) {
        // While a scan runs, closing only asks the scan to stop; the user has to close again.
        StopRequested = true;
        return false;
    }
    // Only an explicit No keeps the window open; Yes, or any other answer, goes on to save and
    // close.
    if (Prompts().Ask("Exit the program?", "Confirmation", StyleYesNo) == AnswerNo) return false;
    // Saves only while the Save command is enabled.
    RunCommand(Save);
    return true;
}

void TMainForm::FormKeyPress(char key) {
    if (key == 27) AbortRequested = true;
}

void TMainForm::closeEvent(QCloseEvent* event) {
    bool close = true;
    Guarded([&] { close = FormClose(); });
    if (close) event->accept();
    else event->ignore();
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring from minimized; only the
    // first show started by the program applies the settings.
    if (!event->spontaneous() && !FShownOnce) {
        FShownOnce = true;
        Guarded([&] { FormShow(); });
    }
}

void TMainForm::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    // Spontaneous hides, such as being minimized by the window system, do not write the settings.
    if (!event->spontaneous()) Guarded([&] { FormHide(); });
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    Guarded([&] { FormResize(); });
}

bool TMainForm::IsCommandShortcut(const QKeyEvent* key) const {
    // The whole combination, modifiers included, is compared. For example, Ctrl+A in the editor
    // matches Scan while Scan is enabled.
    QKeySequence pressed(key->keyCombination());
    for (QAction* a : FCommands)
        if (a->isEnabled() && !a->shortcut().isEmpty() && a->shortcut() == pressed) return true;
    return false;
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // Key events of other windows, such as the preview, are passed on untouched.
    if (!widget || widget->window() != this) return QMainWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::ShortcutOverride) {
        // The window's commands win over the focused control's own use of
        // the same keys (Ctrl+A, Ctrl+V in the editor).
        if (IsCommandShortcut(key)) {
            // The event is left ignored and kept from the widget, so the widget cannot claim the
            // key and Qt hands it to the command's shortcut.
            event->ignore();
            return true;
        }
        return false;
    }
    // Consumed keys are Ctrl+Tab out of the editor and Alt with a letter that is no shortcut.
    if (EditorKey(widget, key)) return true;
    // Escape is seen here before the focused control, which still gets it.
    if (key->key() == Qt::Key_Escape && !key->isAutoRepeat() && widget == QApplication::focusWidget())
        FormKeyPress(27);
    // The control still handles the key. The focus-widget check above keeps FormKeyPress from
    // running again when an unhandled key is passed on to parent widgets, each of which passes
    // this filter too.
    return false;
}

}  // namespace qb
