#pragma once
// What the user asked for in the transformation bar, read once per run, so
// the window and the headless command drive the same engine.

#include <string>

namespace qb {

struct TTransformOptions {
    bool ReplaceEnabled = false;  // "Replace"
    std::string ReplaceText;      // searched for
    std::string WithText;         // put in its place
    bool InsertEnabled = false;   // "Insert"
    std::string InsertText;       // inserted ...
    std::string AfterText;        // ... after each occurrence of this
    bool Confirm = false;         // ask at each occurrence and before a rename
    bool ProcessNames = false;    // edit the file name too
    bool NamesOnly = false;       // with ProcessNames: leave the text alone
    bool ReadOnly = false;        // the document's text is never edited
    // How occurrences are found (transform/matcher.h); all off: exact text,
    // case matters, the restart rule.
    bool Regex = false;         // ReplaceText and AfterText are PCRE2 patterns
    bool IgnoreCase = false;    // Unicode simple case folding
    bool WholeWord = false;     // no letter, digit or "_" just before or after
    bool Every = false;         // exact text: resume right after each edit
    bool PreserveCase = false;  // the new text takes the occurrence's case; implies IgnoreCase
    // The encoding (an iconv name) of files that are not UTF-8 and declare
    // none; empty: such files stay read-only.
    std::string Encoding;
};

}  // namespace qb
