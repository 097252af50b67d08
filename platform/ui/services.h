#pragma once
// The desktop services the window uses: message boxes, the save and font
// dialogs, and opening files and addresses with the desktop's programs. Each
// sits behind a small interface so tests can answer and record them.

#include "platform/prompt.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace qb {

// Message boxes with the icon and buttons of their style.
class TMessageBoxPrompts : public IPromptService {
public:
    TAnswer Ask(std::string_view text, std::string_view title, int style) override;
};

struct TSaveDialogRequest {
    QString Title;           // "Save"
    QString StartFolder;     // empty: the dialog chooses
    QStringList Filters;     // in order; the first is selected
};

class IDialogService {
public:
    virtual ~IDialogService() = default;
    // The chosen full path, or nothing when the user cancelled.
    virtual std::optional<QString> GetSaveFileName(QWidget* parent, const TSaveDialogRequest& request) = 0;
    // A font chosen with OK, or nothing on Cancel; apply is called for every
    // press of the dialog's Apply button while it is open.
    virtual std::optional<QFont> ChooseFont(QWidget* parent, const QFont& initial,
                                            const std::function<void(const QFont&)>& apply) = 0;
};

class IShellService {
public:
    virtual ~IShellService() = default;
    // Opens a file, a web address or a mailto: URL with the desktop's program.
    // Failures are not reported.
    virtual void Open(const std::string& target) = 0;
};

class TDesktopDialogs : public IDialogService {
public:
    std::optional<QString> GetSaveFileName(QWidget* parent, const TSaveDialogRequest& request) override;
    std::optional<QFont> ChooseFont(QWidget* parent, const QFont& initial,
                                    const std::function<void(const QFont&)>& apply) override;
};

// The address the desktop is given for a path, web address or mailto: URL.
QUrl ShellUrl(const std::string& target);

class TDesktopShell : public IShellService {
public:
    void Open(const std::string& target) override;
};

// ---- scripted stand-ins for tests ------------------------------------------------

struct TAskedQuestion {
    std::string Text;
    std::string Title;
    int Style;
};

// Answers from a queue (Yes when it runs dry, or the fallback set) and records
// every question.
class TScriptedPrompts : public IPromptService {
public:
    TAnswer Ask(std::string_view text, std::string_view title, int style) override;
    void Queue(std::initializer_list<TAnswer> answers) { Answers.insert(Answers.end(), answers); }
    std::deque<TAnswer> Answers;
    TAnswer Fallback = AnswerYes;
    std::vector<TAskedQuestion> Asked;
    // Runs before each answer is given (e.g. to look at the window while the box is up).
    std::function<void(const TAskedQuestion&)> OnAsk;
};

class TScriptedDialogs : public IDialogService {
public:
    std::optional<QString> GetSaveFileName(QWidget* parent, const TSaveDialogRequest& request) override;
    std::optional<QFont> ChooseFont(QWidget* parent, const QFont& initial,
                                    const std::function<void(const QFont&)>& apply) override;
    std::deque<std::optional<QString>> SaveAnswers;  // empty queue: cancel
    std::vector<TSaveDialogRequest> SaveRequests;
    // Fonts pressed with Apply, in order, then the final answer.
    std::vector<QFont> FontApplies;
    std::optional<QFont> FontAnswer;
    std::vector<QFont> FontInitials;
};

class TRecordingShell : public IShellService {
public:
    void Open(const std::string& target) override { Opened.push_back(target); }
    std::vector<std::string> Opened;
};

}  // namespace qb
