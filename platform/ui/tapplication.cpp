/*
 * Catches exceptions that escape event handlers in notify and shows them through a prompt service,
 * so the event loop keeps running. The title and the prompt service are file-level state set by
 * the static setters; ShowError falls back to one function-local message box service when none is
 * set.
 */
#include "platform/ui/tapplication.h"

#include "platform/ui/services.h"

#include <exception>

namespace qb {

namespace {
std::string AppTitle;
IPromptService* ErrorPrompts = nullptr;
}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowError(e.what());
    } catch (...) {
        ShowError("Unknown error");
    }
    return false;
}

void TApplication::SetTitle(const std::string& title) { AppTitle = title; }
const std::string& TApplication::Title() { return AppTitle; }
void TApplication::SetErrorPrompts(IPromptService* prompts) { ErrorPrompts = prompts; }

std::string TApplication::ErrorDisplayText(const std::string& message) {
    // Letters and digits sort after '.', so "failed" becomes "failed."; a text ending in '.', '!'
    // or ')' is left as it is.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
    return message;
}

void TApplication::ShowError(const std::string& message) {
    static TMessageBoxPrompts boxes;
    IPromptService* prompts = ErrorPrompts ? ErrorPrompts : &boxes;
    prompts->Ask(ErrorDisplayText(message), AppTitle, StyleError);
}

}  // namespace qb
