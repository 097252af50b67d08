/*
 * Builds the Format submenu of encodings for undeclared files and the encoding label beside the
 * editor. Each menu action carries its iconv name as data and sits in one exclusive group, so
 * checking one unchecks the rest. Triggering an action stores that name and emits Chosen. Choose
 * does the same from a stored setting without emitting. ShowFile and ShowNoFile set the label, its
 * tool tip, the read-only hint and whether the choice could open the file shown.
 */
#include "editor/ui/encodingmenu.h"

#include "editor/documentdecoder.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>

namespace qb {

namespace {

// The explicit size makes the whole string convert as UTF-8, not just the bytes up to a zero byte.
QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// An encoding with source None adds nothing to the tool tip.
const char* SourceNote(TEncodingSource source) {
    switch (source) {
    case TEncodingSource::Bom: return " (byte-order mark)";
    case TEncodingSource::Declared: return " (declared)";
    case TEncodingSource::Named: return " (chosen under Format)";
    case TEncodingSource::None: break;
    }
    return "";
}

}  // namespace

// Built once, on the first call; the pointers refer to string literals, which live as long as the
// program.
const std::vector<std::pair<const char*, const char*>>& TEncodingMenu::Common() {
    static const std::vector<std::pair<const char*, const char*>> common = {
        {"ISO-8859-1", "Western (ISO-8859-1, Latin-1)"},
        {"WINDOWS-1252", "Western (Windows-1252)"},
        {"ISO-8859-15", "Western (ISO-8859-15, Latin-9)"},
        {"ISO-8859-2", "Central European (ISO-8859-2)"},
        {"WINDOWS-1250", "Central European (Windows-1250)"},
        {"WINDOWS-1251", "Cyrillic (Windows-1251)"},
        {"KOI8-R", "Cyrillic (KOI8-R)"},
        {"ISO-8859-7", "Greek (ISO-8859-7)"},
        {"ISO-8859-9", "Turkish (ISO-8859-9)"},
        {"ISO-8859-8", "Hebrew (ISO-8859-8)"},
        {"EUC-KR", "Korean (EUC-KR)"},
        {"EUC-JP", "Japanese (EUC-JP)"},
        {"SHIFT_JIS", "Japanese (Shift_JIS)"},
        {"GB18030", "Chinese Simplified (GB18030)"},
        {"BIG5", "Chinese Traditional (Big5)"},
    };
    return common;
}

// The menu is the QObject parent, so this object goes away with it; the group is owned by this
// object.
TEncodingMenu::TEncodingMenu(QMenu* menu, QWidget* pane, QRect labelBounds)
    : QObject(menu), FMenu(menu->addMenu("Encoding of Undeclared Files")), FGroup(new QActionGroup(this)),
      FLabel(new QLabel(pane)) {
    FMenu->setObjectName("EncodingofUndeclaredFiles1");
    FMenu->setToolTipsVisible(true);
    FMenu->menuAction()->setStatusTip(
        "The encoding of files that are neither UTF-8 nor declare their own; it applies from the next load, "
        "and at once to the file shown when that is read-only for want of it");
    FGroup->setExclusive(true);
    // The empty name is the "None" entry. It starts checked to match FNamed, which starts empty.
    AddChoice(std::string(), "None (such files stay read-only)")->setChecked(true);
    FMenu->addSeparator();
    for (const auto& [name, caption] : Common()) AddChoice(name, caption);
    FLabel->setObjectName("EncodingLabel");
    FLabel->setGeometry(labelBounds);
    FLabel->lower();  // never over the buttons beside it
}

QAction* TEncodingMenu::AddChoice(const std::string& name, const QString& caption) {
    QAction* action = FMenu->addAction(caption);
    action->setCheckable(true);
    action->setData(Q(name));
    FGroup->addAction(action);
    // The name is captured by value, so each action keeps its own name after AddChoice returns.
    connect(action, &QAction::triggered, this, [this, name] {
        FNamed = name;
        emit Chosen();
    });
    return action;
}

void TEncodingMenu::Choose(const std::string& name) {
    // An empty name, a UTF-8 name or a name with any refusal all leave FNamed empty, so they
    // choose "None".
    const bool known = !name.empty() && !IsUtf8Name(name) && EncodingRefusal(name) == TEncodingProblem::None;
    FNamed = known ? name : std::string();
    for (QAction* action : FGroup->actions())
        if (SameEncodingName(action->data().toString().toStdString(), FNamed)) {
            action->setChecked(true);
            return;
        }
    // A name from the settings that the list does not offer: offered as well.
    AddChoice(FNamed, Q(EncodingDisplayName(FNamed)))->setChecked(true);
}

void TEncodingMenu::ShowFile(const TDocumentDecoder& decoding) {
    const TTextEncoding& encoding = decoding.Encoding();
    const std::string problem =
        EncodingProblemText(decoding.Problem(), encoding, decoding.RefusedName());
    // For example, a file that failed in an encoding picked under Format (source Named) counts,
    // because another choice could read it. A file that declares an encoding it cannot be read in
    // does not count.
    FChoiceApplies = decoding.Problem() == TEncodingProblem::Undeclared ||
                     (decoding.Problem() != TEncodingProblem::None && encoding.Source == TEncodingSource::Named);
    if (problem.empty()) {
        FLabel->setText(Q(encoding.Shown()));
        FLabel->setToolTip(Q("The file's encoding: " + encoding.Shown() + SourceNote(encoding.Source) +
                             ". It is saved in it, with its byte-order mark as found."));
        FReadOnlyHint.clear();
    } else {
        // The same text goes into the label's tool tip and, through FReadOnlyHint, into the
        // read-only switch's tool tip.
        std::string hint = "Read-only: " + problem;
        if (decoding.Problem() == TEncodingProblem::Undeclared)
            hint += ". Format > Encoding of Undeclared Files would open it.";
        FLabel->setText("Encoding?");
        FLabel->setToolTip(Q(hint));
        FReadOnlyHint = Q(hint);
    }
}

void TEncodingMenu::ShowNoFile() {
    FChoiceApplies = false;
    FLabel->clear();
    FLabel->setToolTip(QString());
    FReadOnlyHint.clear();
}

}  // namespace qb
