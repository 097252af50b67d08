// The Format menu's choices of how occurrences are found: regular
// expressions, case, whole words, every occurrence, the case kept. Preview
// All, the questions and the run all read them through TransformOptions, so
// they find the same occurrences.

#include "app/ui/tmainform.h"

#include "platform/ui/qtext.h"
#include "platform/ui/textpositions.h"
#include "transform/matcher.h"

#include <QLineEdit>
#include <QMenu>
#include <QPalette>

namespace qb {

namespace {

constexpr const char* PlainToolTip = "qbPlainToolTip";

QAction* CheckItem(QMenu* menu, const char* name, const char* caption, const char* hint, bool checked) {
    QAction* item = menu->addAction(Q(caption));
    item->setObjectName(Q(name));
    item->setCheckable(true);
    item->setChecked(checked);
    item->setToolTip(Q(hint));
    item->setStatusTip(Q(hint));
    return item;
}

// Red text and the reason as tool tip while problem is set; the box's own
// tool tip and colours otherwise.
void MarkBox(QLineEdit* box, const std::string& problem) {
    if (!box->property(PlainToolTip).isValid()) box->setProperty(PlainToolTip, box->toolTip());
    if (problem.empty()) {
        box->setPalette(QPalette());
        box->setToolTip(box->property(PlainToolTip).toString());
        return;
    }
    QPalette palette = box->palette();
    palette.setColor(QPalette::Text, Qt::red);
    box->setPalette(palette);
    box->setToolTip(Q(problem));
}

}  // namespace

void TMainForm::CreatePatternItems(QMenu* menu) {
    menu->addSeparator()->setObjectName("N10");
    RegularExpressions1 =
        CheckItem(menu, "RegularExpressions1", "Regular Expressions",
                  "Replace and After are regular expressions; $1 or ${name} in With and Insert put in what "
                  "a group matched, $$ a dollar sign",
                  false);
    MatchCase1 = CheckItem(menu, "MatchCase1", "Match Case", "Upper and lower case must match", true);
    WholeWords1 = CheckItem(menu, "WholeWords1", "Whole Words",
                            "Only occurrences with no letter, digit or underscore just before or after", false);
    EveryOccurrence1 = CheckItem(menu, "EveryOccurrence1", "Every Occurrence",
                                 "Also replace an occurrence that begins right after a replaced one", false);
    PreserveCase1 = CheckItem(menu, "PreserveCase1", "Preserve Case",
                              "An occurrence in lower case, upper case or capitalised gets the new text in "
                              "the same form; case need not match",
                              false);
    for (QAction* item : {RegularExpressions1, MatchCase1, WholeWords1, EveryOccurrence1, PreserveCase1})
        connect(item, &QAction::toggled, this, [this] { PatternItemsChanged(); });
    for (QLineEdit* box : {Edit2, Edit3, Edit4, Edit5})
        connect(box, &QLineEdit::textChanged, this, [this] { ShowPatternProblems(); });
    PatternItemsChanged();
}

void TMainForm::ApplyPatternItems(TTransformOptions& options) const {
    options.Regex = RegularExpressions1->isChecked();
    options.PreserveCase = PreserveCase1->isChecked();
    options.IgnoreCase = !MatchCase1->isChecked() || options.PreserveCase;
    options.WholeWord = WholeWords1->isChecked();
    options.Every = EveryOccurrence1->isChecked();
}

void TMainForm::PatternItemsChanged() {
    // A pattern is always replaced at every match, and preserving case
    // ignores it: those items then have nothing to say.
    EveryOccurrence1->setEnabled(!RegularExpressions1->isChecked());
    MatchCase1->setEnabled(!PreserveCase1->isChecked());
    ShowPatternProblems();
}

void TMainForm::ShowPatternProblems() {
    TTransformOptions options = TransformOptions();
    // Each box is judged whether or not its pass is on, so that the mark is
    // there before the pass is.
    auto judge = [&](QLineEdit* searchedBox, QLineEdit* addedBox) {
        std::string searchedProblem, addedProblem;
        if (!PlainMatching(options)) {
            const std::string searched = ToBytes(searchedBox->text());
            if (MakeMatcher(options, searched, "", searchedProblem))
                MakeMatcher(options, searched, ToBytes(addedBox->text()), addedProblem);
        }
        MarkBox(searchedBox, searchedProblem);
        MarkBox(addedBox, addedProblem);
    };
    judge(Edit2, Edit3);
    judge(Edit5, Edit4);
}

bool TMainForm::PatternsRefused() {
    const std::string problem = MatchingProblem(TransformOptions());
    if (problem.empty()) return false;
    Prompts().Ask("Cannot transform: " + problem +
                      "\n\nCorrect the text marked in red, or turn off Regular Expressions in the Format menu.",
                  "Error", StyleError);
    return true;
}

}  // namespace qb
