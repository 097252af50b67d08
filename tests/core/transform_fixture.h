/*
 * A harness for running TransformDocument on in-memory string targets. TDocumentRun owns the
 * document and path targets, a TScriptedPrompt and counters, and wires them into a
 * TTransformContext whose callbacks count edits, flag an abort request and record each rename as a
 * from/to pair. TScriptedPrompt logs every question, then answers from its queue, then from
 * Otherwise, and otherwise fails the test. ReplaceOptions and InsertOptions build options with
 * just one feature switched on.
 */
#pragma once
// A document run with string targets, a scripted prompt that records every
// question, and counters for the engine's callbacks.

#include "platform/prompt.h"
#include "transform/transformdocument.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct TQuestion {
    std::string Text;
    std::string Title;
    int Style = 0;
    std::string Seen;  // what Look returned when the question was asked
};

class TScriptedPrompt : public qb::IPromptService {
public:
    std::deque<qb::TAnswer> Answers;      // used in order
    // Answers each question once Answers is used up; none: a test failure.
    std::function<qb::TAnswer(const std::string& text)> Otherwise;
    std::function<std::string()> Look;     // records the state the user sees
    std::vector<TQuestion> Asked;

    qb::TAnswer Ask(std::string_view text, std::string_view title, int style) override {
        // The question is logged before any answer is chosen, so error messages are recorded too;
        // Seen stays empty when Look is unset.
        Asked.push_back({std::string(text), std::string(title), style, Look ? Look() : ""});
        // Error-style messages are answered Ok without using up a queued answer.
        if (style == qb::StyleError) return qb::AnswerOk;
        if (!Answers.empty()) {
            qb::TAnswer answer = Answers.front();
            Answers.pop_front();
            return answer;
        }
        if (Otherwise) return Otherwise(Asked.back().Text);
        // ADD_FAILURE does not stop the test; Cancel is returned so the run can go on and end.
        ADD_FAILURE() << "unexpected question: " << text;
        return qb::AnswerCancel;
    }
};

// A target's selection as "start+length".
inline std::string SelectionOf(const qb::TStringTarget& target) {
    return std::to_string(target.SelectionStart()) + "+" + std::to_string(target.SelectionLength());
}

inline auto Always(qb::TAnswer answer) {
    return [answer](const std::string&) { return answer; };
}

struct TDocumentRun {
    explicit TDocumentRun(std::string text, std::string path = "/t/file.txt")
        : Document(std::move(text)), Path(std::move(path)) {
        // Counts every change made to the path target, for example a rename of the file.
        Path.OnChange = [this] { ++PathChanges; };
    }

    bool Run(const qb::TTransformOptions& options) { return qb::TransformDocument(options, Context); }

    qb::TStringTarget Document;
    qb::TStringTarget Path;
    TScriptedPrompt Prompt;
    int Edits = 0;
    int PathChanges = 0;
    bool AbortRequested = false;
    std::vector<std::pair<std::string, std::string>> Renames;
    // Members are built in declaration order, so Context, declared last, binds to Document, Path
    // and Prompt only after they exist.
    qb::TTransformContext Context{
        Document, Path, Prompt,
        [this] { ++Edits; },
        [this] { AbortRequested = true; },
        [this](const std::string& from, const std::string& to) { Renames.emplace_back(from, to); }};
};

inline qb::TTransformOptions ReplaceOptions(std::string search, std::string with) {
    qb::TTransformOptions options;
    options.ReplaceEnabled = true;
    options.ReplaceText = std::move(search);
    options.WithText = std::move(with);
    return options;
}

inline qb::TTransformOptions InsertOptions(std::string insert, std::string after) {
    qb::TTransformOptions options;
    options.InsertEnabled = true;
    options.InsertText = std::move(insert);
    options.AfterText = std::move(after);
    return options;
}
