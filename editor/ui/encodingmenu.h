#pragma once
// The encoding the user names for files that are not UTF-8 and declare none
// (Format > Encoding of Undeclared Files: a short list of common ones and
// "None"), and the label beside the editor's switches that shows the current
// file's encoding, or why the file stays read-only for it. What a file
// declares itself always wins; the choice is only for files that say nothing.

#include <QObject>
#include <QRect>
#include <QString>

#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QWidget;

namespace qb {

class TDocumentDecoder;

class TEncodingMenu : public QObject {
    Q_OBJECT
public:
    // Adds the submenu to menu and the label to pane, at left and top.
    TEncodingMenu(QMenu* menu, QWidget* pane, QRect labelBounds);

    // The chosen encoding's iconv name; empty: none.
    const std::string& Named() const { return FNamed; }
    // Chooses an encoding (as stored in the settings); a name the system
    // does not know chooses none.
    void Choose(const std::string& name);

    // The file just loaded: its encoding, or why it is read-only for it.
    void ShowFile(const TDocumentDecoder& decoding);
    // No file (a load that failed): the label is emptied.
    void ShowNoFile();

    QMenu* Menu() const { return FMenu; }
    QLabel* Label() const { return FLabel; }
    // The file shown is read-only for want of an encoding the choice gives:
    // it declares none, or it was not text in the one chosen before.
    bool ChoiceApplies() const { return FChoiceApplies; }
    // The text the read-only switch shows as its tool tip.
    QString ReadOnlyHint() const { return FReadOnlyHint; }

    // The common encodings the menu offers: iconv name, caption.
    static const std::vector<std::pair<const char*, const char*>>& Common();

signals:
    void Chosen();

private:
    QAction* AddChoice(const std::string& name, const QString& caption);

    QMenu* FMenu;
    QActionGroup* FGroup;
    QLabel* FLabel;
    std::string FNamed;
    QString FReadOnlyHint;
    bool FChoiceApplies = false;
};

}  // namespace qb
