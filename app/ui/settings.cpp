// Remembering the window's options, texts, font, geometry and folder.
//
// settings.ini is used only when it already exists; the program never
// creates it. A stored folder that is gone is replaced by its nearest
// existing ancestor; reading stops silently at the first value that cannot
// be applied. Writing changes only the program's own keys and is done in one
// go, so a failed write leaves the old file as it was.

#include "app/layout.h"
#include "app/ui/tmainform.h"
#include "runs/ui/windowrun.h"
#include "discovery/ui/directorylistbox.h"
#include "editor/ui/encodingmenu.h"
#include "platform/inifile.h"
#include "platform/safefile.h"
#include "platform/ui/qtext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>

namespace qb {

namespace {

constexpr const char* Section = "Main";
constexpr int MaxFontNameLength = 31;

std::string S(const QString& text) { return text.toUtf8().toStdString(); }

std::optional<TIniFile> OpenSettings(const std::string& path) {
    if (path.empty() || !FileExists(path)) return std::nullopt;
    try {
        return TIniFile::Load(path);
    } catch (const std::exception&) {
        return std::nullopt;  // an unreadable file counts as missing
    }
}

void ApplyDrive(TMainForm& f, const TIniFile& ini) {
    if (!f.DriveRoots) return;
    const std::string drive = ini.ReadString(Section, "Drive", "/");
    int found = -1;
    for (size_t i = 0; i < f.DriveRoots->size(); ++i)
        if (SameTextAscii((*f.DriveRoots)[i], drive)) found = static_cast<int>(i);
    if (found >= 0 && found < f.ComboBox1->count()) {
        const QSignalBlocker quiet(f.ComboBox1);  // not a drive change by the user
        f.ComboBox1->setCurrentIndex(found);
    }
}

void ApplyFont(TMainForm& f, const TIniFile& ini) {
    QFont font = f.Memo2->font();
    const QString name = Q(ini.ReadString(Section, "FontName", "")).left(MaxFontNameLength);
    if (!name.isEmpty()) font.setFamily(name);
    const long long size = ini.ReadInteger(Section, "FontSize", 8);
    if (size > 0 && size <= 4096) font.setPointSize(static_cast<int>(size));
    f.Memo2->setFont(font);
    f.SettingsState.FontCharset = static_cast<int>(ini.ReadInteger(Section, "FontCharset", 1) & 0xFF);
}

// The window manager puts its frame around the window only once it is on
// screen. Until then the stored outer size is applied as the inner size; this
// takes the frame off again as soon as it is known, or the window would grow
// by its frame from run to run.
class TFrameCorrection : public QObject {
public:
    TFrameCorrection(QWidget* window, QSize outer) : QObject(window), FOuter(outer) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Move && type != QEvent::Resize && type != QEvent::WindowStateChange) return false;
        auto* window = static_cast<QWidget*>(watched);
        const QSize frame = window->frameGeometry().size() - window->size();
        if (frame == QSize(0, 0)) return false;
        window->removeEventFilter(this);
        if (window->windowState() == Qt::WindowNoState) window->resize(FOuter - frame);
        deleteLater();
        return false;
    }

private:
    QSize FOuter;
};

// Window state first, then the outer bounds.
void ApplyGeometry(TMainForm& f, const TIniFile& ini) {
    std::optional<Qt::WindowStates> state;
    switch (ini.ReadInteger(Section, "WindowState", 2)) {
    case 0: state = Qt::WindowNoState; break;
    case 1: state = Qt::WindowMinimized; break;
    case 2: state = Qt::WindowMaximized; break;
    default: break;  // never written by the program: left as it is
    }
    if (state) f.setWindowState(*state);
    const int height = static_cast<int>(ini.ReadInteger(Section, "Height", 400));
    const int width = static_cast<int>(ini.ReadInteger(Section, "Width", 450));
    const int left = static_cast<int>(ini.ReadInteger(Section, "Left", 200));
    const int top = static_cast<int>(ini.ReadInteger(Section, "Top", 200));
    const QSize frame = f.frameGeometry().size() - f.size();
    f.resize(width - frame.width(), height - frame.height());
    if (frame == QSize(0, 0)) new TFrameCorrection(&f, QSize(width, height));
    f.move(left, top);
    const bool stored = ini.ValueExists(Section, "Width") && ini.ValueExists(Section, "Height") &&
                        ini.ValueExists(Section, "Left") && ini.ValueExists(Section, "Top");
    f.KeepOnScreen(stored);
    const int appliedWidth = f.width() + frame.width();  // the minimum size or the screen may have changed it
    // Qt drops a maximized state when the bounds are set; they become the
    // bounds the window returns to.
    if (state && f.windowState() != *state) f.setWindowState(*state);
    const auto split = static_cast<int>(ini.ReadInteger(Section, "SplitBarPosition", appliedWidth / 3));
    // Maximized, the window is shown larger than the bounds just applied.
    f.LayoutState.SplitterAtAThird = !ini.ValueExists(Section, "SplitBarPosition") && state &&
                                     *state == Qt::WindowMaximized;
    f.Panel2->move(StartSplitterPosition(split, appliedWidth - frame.width(), f.LayoutState.Scale), f.Panel2->y());
}

void ApplySettings(TMainForm& f, const TIniFile& ini) {
    auto text = [&](const char* key, const char* def) { return Q(ini.ReadString(Section, key, def)); };
    auto flag = [&](const char* key, bool def) { return ini.ReadInteger(Section, key, def ? 1 : 0) != 0; };

    ApplyDrive(f, ini);
    const std::string path = ini.ReadString(Section, "Path", "/");
    // A folder that is gone (an unplugged disk, a deleted project) gives way
    // to what is left of its path; the other keys still apply.
    if (!path.empty()) f.DirectoryListBox1->SetDirectory(NearestExistingFolder(path));
    f.Edit1->setText(text("Mask", "*"));
    f.Edit2->setText(text("Replace", ""));
    f.Edit3->setText(text("With", ""));
    f.Edit4->setText(text("Insert", ""));
    f.Edit5->setText(text("After", ""));
    f.CheckBox1->setChecked(flag("ReplaceEnabled", false));
    f.CheckBox2->setChecked(flag("InsertEnabled", false));
    f.SetProcessNames(flag("ProcessFilenames", false));
    f.CheckBox6->setChecked(flag("ProcessFilenamesOnly", false));
    f.SetWordWrapMode(flag("WordWrap", true));
    ApplyFont(f, ini);
    f.CheckBox3->setChecked(flag("AskConfirmation", true));
    f.CheckBox4->setChecked(flag("IncludeSubfolders", false));
    f.RunJournal->Enabled = flag("RunJournal", true);  // 0: runs keep no copies, no undo
    f.RegularExpressions1->setChecked(flag("RegularExpressions", false));
    f.MatchCase1->setChecked(flag("MatchCase", true));
    f.WholeWords1->setChecked(flag("WholeWords", false));
    f.EveryOccurrence1->setChecked(flag("EveryOccurrence", false));
    f.PreserveCase1->setChecked(flag("PreserveCase", false));
    f.EncodingMenu->Choose(ini.ReadString(Section, "Encoding", ""));  // of files that declare none
    f.IncludeVcsFolders1->setChecked(flag("IncludeVcsFolders", false));
    ApplyGeometry(f, ini);
}

int WindowStateCode(Qt::WindowStates state) {
    if (state & Qt::WindowMinimized) return 1;
    if (state & Qt::WindowMaximized) return 2;
    return 0;
}

void WriteSettings(TMainForm& f, TIniFile& ini) {
    std::string drive = "/";
    const int selected = f.ComboBox1->currentIndex();
    if (f.DriveRoots && selected >= 0 && static_cast<size_t>(selected) < f.DriveRoots->size())
        drive = (*f.DriveRoots)[selected];
    const QFont font = f.Memo2->font();
    const int fontSize = font.pointSize() > 0 ? font.pointSize() : QFontInfo(font).pointSize();
    const QRect bounds = f.frameGeometry();

    ini.WriteString(Section, "Drive", drive);
    ini.WriteString(Section, "Path", f.DirectoryListBox1->Directory());
    ini.WriteString(Section, "Mask", S(f.Edit1->text()));
    ini.WriteString(Section, "Replace", S(f.Edit2->text()));
    ini.WriteString(Section, "With", S(f.Edit3->text()));
    ini.WriteString(Section, "Insert", S(f.Edit4->text()));
    ini.WriteString(Section, "After", S(f.Edit5->text()));
    ini.WriteBool(Section, "ReplaceEnabled", f.CheckBox1->isChecked());
    ini.WriteBool(Section, "InsertEnabled", f.CheckBox2->isChecked());
    ini.WriteBool(Section, "ProcessFilenames", f.ProcessNames);
    ini.WriteBool(Section, "ProcessFilenamesOnly", f.CheckBox6->isChecked());
    ini.WriteBool(Section, "WordWrap", f.WordWrapMode);
    ini.WriteString(Section, "FontName", S(font.family()));
    ini.WriteInteger(Section, "FontSize", fontSize);
    ini.WriteInteger(Section, "FontCharset", f.SettingsState.FontCharset);
    ini.WriteBool(Section, "AskConfirmation", f.CheckBox3->isChecked());
    ini.WriteBool(Section, "IncludeSubfolders", f.CheckBox4->isChecked());
    ini.WriteInteger(Section, "WindowState", WindowStateCode(f.windowState()));
    ini.WriteInteger(Section, "Width", bounds.width());
    ini.WriteInteger(Section, "Height", bounds.height());
    ini.WriteInteger(Section, "Left", bounds.left());
    ini.WriteInteger(Section, "Top", bounds.top());
    ini.WriteInteger(Section, "SplitBarPosition", f.Panel2->x());
    ini.WriteBool(Section, "RunJournal", f.RunJournal->Enabled);
    ini.WriteBool(Section, "RegularExpressions", f.RegularExpressions1->isChecked());
    ini.WriteBool(Section, "MatchCase", f.MatchCase1->isChecked());
    ini.WriteBool(Section, "WholeWords", f.WholeWords1->isChecked());
    ini.WriteBool(Section, "EveryOccurrence", f.EveryOccurrence1->isChecked());
    ini.WriteBool(Section, "PreserveCase", f.PreserveCase1->isChecked());
    ini.WriteString(Section, "Encoding", f.EncodingMenu->Named());
    ini.WriteBool(Section, "IncludeVcsFolders", f.IncludeVcsFolders1->isChecked());
}

}  // namespace

void TMainForm::FormShow() {
    if (std::optional<TIniFile> ini = OpenSettings(SettingsIniPath)) {
        try {
            ApplySettings(*this, *ini);
        } catch (const std::exception&) {
            // the values not yet applied keep their state
        }
    } else {
        KeepOnScreen(false);  // the first start's size, on this screen
    }
    ReadProgramInfo();
    FormResize();
    if (!AutoScanSuppressed) RunCommand(Scan);
    UpdateCaption();
    AutoScanSuppressed = false;
}

void TMainForm::FormHide() {
    std::optional<TIniFile> ini = OpenSettings(SettingsIniPath);
    if (!ini) return;
    try {
        WriteSettings(*this, *ini);
        ini->Save(SettingsIniPath);  // a failed write is not reported
    } catch (const std::exception&) {
    }
}

}  // namespace qb
