/*
 * Turns the command line into a TBatchCommandLine using getopt_long. Each option fills
 * TBatchOptions or its TTransformOptions, and the id of every option seen is kept, in order, for
 * the checks of --undo and --list-runs. Help and version return as soon as they are met, and the
 * first error returns a BadUsage line with its message. After the loop, the journal actions check
 * only that no folder and no unrelated option came with them. A run has its folder, the pairs of
 * texts, UTF-8, patterns, masks and conflicts checked, then gets its job count filled in. The
 * usage and version texts are built here too.
 */
#include "app/batch/batchoptions.h"

#include "discovery/scanmask.h"
#include "editor/textencoding.h"
#include "platform/utf8.h"
#include "transform/matcher.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <getopt.h>
#include <sched.h>
#include <thread>
#include <vector>

#ifndef QB_VERSION
// Used when the build defines no version; BatchVersionText then prints "unknown".
#define QB_VERSION "unknown"
#endif

namespace qb {

namespace {

// The ids start at 256 so none of them collides with a short-option letter or with the ':' and '?'
// that getopt_long returns. UnknownOption relies on any id of at least OptMask being a long
// option.
enum TOptionId : int {
    OptMask = 256, OptSubfolders, OptReplace, OptWith, OptInsert, OptAfter,
    OptNames, OptNamesOnly, OptDryRun, OptSync, OptJobs, OptHelp, OptVersion,
    OptDiff, OptColor, OptNoJournal, OptUndo, OptListRuns, OptEvery, OptPreserveCase, OptEncoding,
    OptExclude, OptIncludeVcs, OptGitIgnore, OptFilesFrom
};

// The long forms of -0, -E, -i and -w share their letter as the id, so both forms reach the same
// case. The table ends with the all-zero entry getopt_long needs.
const option LongOptions[] = {
    {"mask", required_argument, nullptr, OptMask},
    {"subfolders", no_argument, nullptr, OptSubfolders},
    {"exclude", required_argument, nullptr, OptExclude},
    {"include-vcs", no_argument, nullptr, OptIncludeVcs},
    {"gitignore", no_argument, nullptr, OptGitIgnore},
    {"files-from", required_argument, nullptr, OptFilesFrom},
    {"null", no_argument, nullptr, '0'},
    {"replace", required_argument, nullptr, OptReplace},
    {"with", required_argument, nullptr, OptWith},
    {"insert", required_argument, nullptr, OptInsert},
    {"after", required_argument, nullptr, OptAfter},
    {"regex", no_argument, nullptr, 'E'},
    {"ignore-case", no_argument, nullptr, 'i'},
    {"word", no_argument, nullptr, 'w'},
    {"every", no_argument, nullptr, OptEvery},
    {"preserve-case", no_argument, nullptr, OptPreserveCase},
    {"encoding", required_argument, nullptr, OptEncoding},
    {"names", no_argument, nullptr, OptNames},
    {"names-only", no_argument, nullptr, OptNamesOnly},
    {"dry-run", no_argument, nullptr, OptDryRun},
    {"sync", required_argument, nullptr, OptSync},
    {"jobs", required_argument, nullptr, OptJobs},
    {"help", no_argument, nullptr, OptHelp},
    {"version", no_argument, nullptr, OptVersion},
    {"diff", no_argument, nullptr, OptDiff},
    {"color", required_argument, nullptr, OptColor},
    {"no-journal", no_argument, nullptr, OptNoJournal},
    {"undo", optional_argument, nullptr, OptUndo},
    {"list-runs", no_argument, nullptr, OptListRuns},
    {nullptr, 0, nullptr, 0},
};

// A linear search of the table that maps an id back to its long name, so that the letter 'E' gives
// "regex" and OptJobs gives "jobs". Messages therefore always name the long form, and "?" comes
// back for an id with no entry.
const char* NameOf(int id) {
    for (const option& o : LongOptions)
        if (o.val == id) return o.name;
    return "?";
}

// What getopt_long turned down, named as the user wrote it: optopt holds the
// letter of an unknown short option (also inside a group such as -xv), the id
// of a long option given a text it does not take, or 0 for an unknown long
// option, which is then the argument just read.
std::string UnknownOption(char** argv) {
    // "--help=x" leaves OptHelp in optopt and gives "option '--help' takes no text". "-x" gives
    // "unknown option '-x'". An unknown "--frob" leaves 0 in optopt, and its text is taken from
    // the argument getopt_long just consumed.
    if (optopt >= OptMask) return std::string("option '--") + NameOf(optopt) + "' takes no text";
    if (optopt != 0) return std::string("unknown option '-") + static_cast<char>(optopt) + "'";
    return std::string("unknown option '") + argv[optind - 1] + "'";
}

// Each error path builds a fresh line, so none of the options filled in so far leaves with the
// error.
TBatchCommandLine BadUsage(std::string error) {
    TBatchCommandLine line;
    line.Action = TBatchAction::BadUsage;
    line.Error = std::move(error);
    return line;
}

// Each text comes with its partner or not at all; the searched text must not
// be empty, since an empty search finds nothing and the run would silently
// do nothing.
std::string CheckPair(bool first, bool second, const char* firstName, const char* secondName,
                      const std::string& searched, const char* searchedName) {
    // The pairing is checked before emptiness, so "--replace x" alone gives "--replace needs
    // --with". The searched text is ReplaceText for replace and AfterText for insert, so the
    // replacing or inserted text may be empty.
    if (first && !second) return std::string("--") + firstName + " needs --" + secondName;
    if (second && !first) return std::string("--") + secondName + " needs --" + firstName;
    if (first && searched.empty()) return std::string("the text of --") + searchedName + " is empty";
    return std::string();
}

// A whole number of jobs from 1 to 1024, or 0 for anything else.
int JobCount(const char* text) {
    // The first character must be a digit, which turns down "+4", "-1" and " 4" that strtol would
    // accept. "4x" fails on the leftover text, a number too large for long fails on ERANGE, and
    // "0" or "2000" fails the range check. 0 is the caller's mark of an invalid count.
    if (!std::isdigit(static_cast<unsigned char>(*text))) return 0;  // no sign, no blank
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0') return 0;
    return n >= 1 && n <= 1024 ? static_cast<int>(n) : 0;
}

// The processors this process may run on, as nproc counts them.
int ProcessorCount() {
    // The affinity mask counts only the processors this process may use, which can be fewer than
    // the machine has. hardware_concurrency is the fallback, and its 0 for "unknown" becomes 1.
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

// An option that would be silently ignored is refused: --undo --replace X
// would otherwise undo the last run rather than do what it seems to say.
// An undo takes --dry-run or --diff (to see it first) and --no-journal.
std::string JournalActionConflict(const std::vector<int>& given) {
    // given holds every option met, in order, repeats included.
    const bool undo = std::find(given.begin(), given.end(), OptUndo) != given.end();
    const bool list = std::find(given.begin(), given.end(), OptListRuns) != given.end();
    if (undo && list) return "--undo and --list-runs do not go together";
    // --undo allows only these options beside it, and --list-runs allows only itself. So "--undo
    // --color=never" passes, "--undo --mask=x" gives "--mask does not go with --undo", and
    // "--list-runs --diff" gives "--diff does not go with --list-runs". Only the first offending
    // option is named.
    const std::vector<int> withUndo{OptUndo, OptDryRun, OptDiff, OptColor, OptNoJournal};
    for (int id : given) {
        if (id == OptListRuns || (undo && std::find(withUndo.begin(), withUndo.end(), id) != withUndo.end())) continue;
        return std::string("--") + NameOf(id) + " does not go with " + (undo ? "--undo" : "--list-runs");
    }
    // Reached only when every option fits the action, so this refuses "--undo --dry-run --diff". A
    // normal run has the same check of its own after the loop.
    const bool dryRun = std::find(given.begin(), given.end(), OptDryRun) != given.end();
    if (dryRun && std::find(given.begin(), given.end(), OptDiff) != given.end())
        return "--diff and --dry-run do not go together";
    return std::string();
}

// A list of files replaces the walk, so the options that steer the walk
// would be silently ignored beside it.
std::string FileListConflict(const TBatchOptions& o) {
    // Without a list, only -0 can be misplaced. With one, the two options that steer the walk are
    // refused, while --mask and --exclude still filter the listed names.
    if (o.FilesFrom.empty()) return o.NulSeparated ? "--null (-0) goes with --files-from only" : std::string();
    if (o.Subfolders) return "--subfolders does not go with --files-from";
    if (o.GitIgnore) return "--gitignore does not go with --files-from";
    return std::string();
}

}  // namespace

TBatchCommandLine ParseBatchCommandLine(int argc, char** argv) {
    TBatchCommandLine line;
    TBatchOptions& o = line.Options;
    TTransformOptions& t = o.Transform;
    bool with = false, after = false;
    opterr = 0;  // our own messages, under the program's own name
    // Parsing starts again at argv[1], the first argument after the program name.
    optind = 1;
    int id;
    std::vector<int> given;
    // The leading ':' makes a missing argument return ':' rather than '?', so "needs a text" can
    // be told apart from an unknown option. None of the short options takes an argument.
    while ((id = getopt_long(argc, argv, ":hEiw0", LongOptions, nullptr)) != -1) {
        given.push_back(id);
        switch (id) {
        // MaskGiven is kept apart from Mask because Mask has a default, and listed names are
        // filtered by the mask only when one was given.
        case OptMask: o.Mask = optarg; o.MaskGiven = true; break;
        case OptExclude: o.Excludes.emplace_back(optarg); break;
        case OptIncludeVcs: o.IncludeVcs = true; break;
        case OptGitIgnore: o.GitIgnore = true; break;
        case OptFilesFrom:
            // "--files-from=" is refused here; "-" is the name ReadList takes as standard input.
            if (!*optarg) return BadUsage("--files-from needs a file name, or - for standard input");
            o.FilesFrom = optarg;
            break;
        case '0': o.NulSeparated = true; break;
        case OptSubfolders: o.Subfolders = true; break;
        // Given twice, a text option keeps its last text. with and after are local flags used only
        // for the pairing check.
        case OptReplace: t.ReplaceEnabled = true; t.ReplaceText = optarg; break;
        case OptWith: with = true; t.WithText = optarg; break;
        case OptInsert: t.InsertEnabled = true; t.InsertText = optarg; break;
        case OptAfter: after = true; t.AfterText = optarg; break;
        case 'E': t.Regex = true; break;
        case 'i': t.IgnoreCase = true; break;
        case 'w': t.WholeWord = true; break;
        case OptEvery: t.Every = true; break;
        case OptPreserveCase: t.PreserveCase = true; break;
        // Both refusals happen before any file is read, so a bad name stops the run with status 2
        // rather than leaving files read-only.
        case OptEncoding:
            // Refused before any file: a name iconv does not know, or a
            // stateful encoding, would leave every file it was meant for read-only.
            if (!EncodingKnown(optarg))
                return BadUsage(std::string("unknown encoding '") + optarg + "' (see iconv --list)");
            if (EncodingStateful(optarg))
                return BadUsage(std::string("encoding '") + optarg + "' cannot be used: " + StatefulText);
            // A UTF-8 name is stored as an empty Encoding, so "--encoding=utf-8" acts as if no
            // encoding had been given.
            t.Encoding = IsUtf8Name(optarg) ? std::string() : std::string(optarg);
            break;
        case OptNames: t.ProcessNames = true; break;
        // --names-only also sets ProcessNames, so the name passes run while the text passes leave
        // the text alone.
        case OptNamesOnly: t.ProcessNames = t.NamesOnly = true; break;
        case OptDryRun: o.DryRun = true; break;
        case OptSync:
            // The words are compared exactly, so "Each" is refused.
            if (std::string(optarg) == "each") o.SyncEachFile = true;
            else if (std::string(optarg) == "end") o.SyncEachFile = false;
            else return BadUsage(std::string("--sync takes 'each' or 'end', not '") + optarg + "'");
            break;
        case OptJobs:
            // JobCount returns 0 for anything invalid, so only an unset count is still 0 when
            // ProcessorCount fills it in after the loop.
            o.Jobs = JobCount(optarg);
            if (o.Jobs == 0) return BadUsage(std::string("--jobs takes a number from 1 to 1024, not '") + optarg + "'");
            break;
        case OptDiff: o.Diff = true; break;
        case OptColor:
            if (std::string(optarg) == "auto") o.Color = TColorChoice::Auto;
            else if (std::string(optarg) == "always") o.Color = TColorChoice::Always;
            else if (std::string(optarg) == "never") o.Color = TColorChoice::Never;
            else return BadUsage(std::string("--color takes 'auto', 'always' or 'never', not '") + optarg + "'");
            break;
        case OptNoJournal: o.KeepJournal = false; break;
        case OptUndo:
            // The loop goes on after this, so every other option is still recorded and checked by
            // JournalActionConflict. That check also catches --undo given together with
            // --list-runs, where the last action met would otherwise win.
            line.Action = TBatchAction::Undo;
            // "--undo" gives a null optarg, meaning the last run, and "--undo=" gives an empty
            // one, which is refused. "--undo RUN" with a space leaves RUN as a plain argument,
            // which the check for a stray folder then refuses.
            if (optarg && !*optarg) return BadUsage("--undo= needs the name of a run (see --list-runs)");
            o.UndoRun = optarg ? optarg : "";
            break;
        case OptListRuns: line.Action = TBatchAction::ListRuns; break;
        case 'h':
        // Returns at once, skipping every later check: "--help --jobs=0" shows the help, while
        // "--jobs=0 --help" is bad usage.
        case OptHelp: line.Action = TBatchAction::Help; return line;
        case OptVersion: line.Action = TBatchAction::Version; return line;
        // Only a long option that needs an argument can end up here, and optopt then holds its id.
        case ':': return BadUsage(std::string("option '--") + NameOf(optopt) + "' needs a text");
        default: return BadUsage(UnknownOption(argv));
        }
    }
    // Undo and the list of runs read the journal only.
    if (line.Action != TBatchAction::Run) {
        if (optind < argc) return BadUsage(std::string("--undo and --list-runs take no folder; given: '") + argv[optind] + "'");
        if (std::string error = JournalActionConflict(given); !error.empty()) return BadUsage(error);
        return line;
    }
    // Only one plain argument is taken. Without one, Folder keeps its default, and an explicit ""
    // is refused below.
    if (optind < argc) o.Folder = argv[optind++];
    if (optind < argc) return BadUsage(std::string("one folder only; also given: '") + argv[optind] + "'");
    if (o.Folder.empty()) return BadUsage("the folder is empty");

    // The insert pair is checked only when the replace pair passed, so one message is given at a
    // time.
    std::string error = CheckPair(t.ReplaceEnabled, with, "replace", "with", t.ReplaceText, "replace");
    if (error.empty())
        error = CheckPair(t.InsertEnabled, after, "insert", "after", t.AfterText, "after");
    if (!error.empty()) return BadUsage(error);
    // The files are UTF-8: a text that is not could only match inside a
    // character and cut it in two.
    for (const auto& [name, text] : {std::pair{"replace", &t.ReplaceText}, std::pair{"with", &t.WithText},
                                     std::pair{"insert", &t.InsertText}, std::pair{"after", &t.AfterText}})
        if (!IsValidUtf8(*text)) return BadUsage(std::string("the text of --") + name + " is not valid UTF-8");
    // Both pairs passed, so an enabled edit here always has its partner text.
    if (!t.ReplaceEnabled && !t.InsertEnabled)
        return BadUsage("nothing to do: give --replace TEXT --with TEXT, --insert TEXT --after TEXT, or both");
    // A pattern that cannot be compiled stops the run before any file.
    if (std::string problem = MatchingProblem(t); !problem.empty()) return BadUsage(problem);
    // The mask is checked even without --mask, so the default goes through the same test.
    if (!TScanMask::Compile(o.Mask).IsValid()) return BadUsage("invalid mask '" + o.Mask + "'");
    for (const std::string& mask : o.Excludes)
        if (!TScanMask::Compile(mask).IsValid()) return BadUsage("invalid mask '" + mask + "' of --exclude");
    // Run after the mask checks, so an invalid mask is named before a conflict with --files-from.
    if (std::string error = FileListConflict(o); !error.empty()) return BadUsage(error);
    // The same conflict that JournalActionConflict finds for an undo, here for a normal run.
    if (o.Diff && o.DryRun) return BadUsage("--diff and --dry-run do not go together");
    // An unset --jobs becomes one job per processor this process may use.
    if (o.Jobs == 0) o.Jobs = ProcessorCount();
    return line;
}

// The program name is put in front, and the rest is a raw string literal, so quotes, "$1" and "\n"
// print exactly as written.
std::string BatchUsageText() {
    return std::string("Usage: ") + BatchProgramName + " [OPTION]... [FOLDER]\n" +
R"(Replace and insert text in every file of FOLDER (default: the working folder)
whose name matches the mask, and optionally in the file names, without asking.

Files:
      --mask=MASK        file-name mask, default "*.htm*": * any run of
                           characters, ? one character, [a-z] and [!0-9] sets;
                           characters are UTF-8 characters; letters a-z match
                           in either case, all others exactly; ";" and ","
                           are ordinary characters
      --subfolders       include the files of all subfolders
      --exclude=MASK     leave out every file and folder whose name matches
                           MASK (same rules as --mask); may be given several
                           times
      --include-vcs      also enter the folders of version control (.git, .hg,
                           .svn, .bzr, _darcs), which are left alone otherwise
      --gitignore        leave out what git ignores in FOLDER's work tree, as
                           `git check-ignore` says (.gitignore files,
                           .git/info/exclude, the user's excludes file)
      --files-from=FILE  edit the files named in FILE ("-": standard input),
                           one per line, instead of scanning FOLDER; names are
                           taken relative to FOLDER, or absolute beneath it;
                           a --mask given filters them
  -0, --null             the names of --files-from end with NUL, not a line
                           feed (for find -print0, git ls-files -z, rg -l -0)
Edits (one or both; Replace runs first):
      --replace=TEXT     replace every occurrence of TEXT ...
      --with=TEXT          ... by this text (may be empty)
      --insert=TEXT      insert TEXT after every occurrence of ...
      --after=TEXT         ... this text
  -E, --regex            the texts of --replace and --after are PCRE2 patterns
                           (UTF-8, Unicode properties); "$1", "${1}" and
                           "${name}" in --with and --insert put in a group,
                           "$$" a dollar sign
  -i, --ignore-case      letters match in either case (Unicode simple case
                           folding)
  -w, --word             only occurrences that are whole words: no letter,
                           digit or "_" just before or after
      --every            exact texts: resume right after each edit, so "aa"
                           with a -> b gives "bb"
      --preserve-case    an occurrence in lower case, upper case or
                           capitalised gets the new text in that form; implies
                           ignoring case, as -i
      --encoding=NAME    read files that are not UTF-8 and declare no encoding
                           in NAME (iconv's names: latin1, windows-1252,
                           euc-kr, ...; see iconv --list)
      --names            edit the file names too (the part after the last "/")
                           and rename the files
      --names-only       edit only the file names; leave the text alone
Run:
      --dry-run          write and rename nothing; print what would change
      --diff             write and rename nothing; print what would change as a
                           unified diff, paths relative to FOLDER with a/ and b/
                           in front, for `patch -p1`
      --color=WHEN       colour the diff: 'auto' (when standard output is a
                           terminal; the default), 'always' or 'never'
      --sync=WHEN        when saved files are put on the disk: 'end' (once,
                           after the last file; the default) or 'each' (before
                           going on to the next file; safest, much slower)
      --jobs=N           work on N files at the same time (default: one per
                           processor); the output, the files and every
                           rename are the same as with --jobs=1
Undo:
      --no-journal       keep no copy of the replaced files (no undo)
      --undo[=RUN]       put back the files of the last run that changed
                           something (or of RUN); with --dry-run or --diff,
                           print what it would do and write nothing
      --list-runs        list the runs kept in the journal, oldest first
  -h, --help             show this help and exit
      --version          show the version and exit

Text is UTF-8, and so must be the four texts. Searches compare the texts
exactly (case matters) unless told otherwise. After each edit the search
resumes one character past the end of the new text, a line break counting as
two characters, so replacing "a" by "b" turns "aa" into "ba"; the summary
counts the occurrences so passed over, which --every replaces. A line feed in
a text matches any line break. Patterns replace every match, left to right,
resuming right after each, as perl's s///g: "\n" matches any line break, "."
none unless (?s) is given. A pattern that is not valid stops the run (status
2); one that gives up on a file (too much backtracking) fails that file, which
is left unchanged.

Each changed file is written through a new file that replaces it, keeping its
permissions and its line breaks (LF, CR LF or CR); unchanged files are not
touched. A file with several hard links, or in a folder that takes no new
file, is rewritten in place instead, after the room for its new text is
reserved. A file that is not UTF-8 text (control characters other than TAB,
LF, VT and CR, bytes that form no UTF-8 character, such as Latin-1 letters, and
the characters U+0080 to U+009F, U+2028 and U+2029) is read-only: its text is
left alone, but with --names its name is still edited.

Files in other encodings: a byte-order mark (UTF-8, UTF-16LE, UTF-16BE), an
HTML <meta> charset or an XML declaration in the file names its encoding, and
a BOM wins. A file that is not UTF-8 and declares nothing is read in the
encoding of --encoding; without it, it is read-only and its line says that
the option would open it. Nothing is ever guessed. Such a file is edited only
when its bytes convert to text and back to exactly themselves, and is saved in
its own encoding with its BOM as found. An edit that puts in a character the
encoding cannot hold fails that file ("'ü' cannot be written in
ISO-8859-7"), which is left unchanged. --diff shows the text of such files in
UTF-8 and names their encoding on standard error. A rename never replaces
an existing file; a "/" in the new name moves the file into that folder, which
must exist. When a rename fails, the file keeps its name and its changed text
is still saved. A file met under several names (links to one file) is done
once, under the first name. A subfolder that cannot be read is named and the
run goes on. The folders of version control (.git, .hg, .svn, .bzr, _darcs)
hold the repository itself and are never entered, nor are files beneath them
in a --files-from list taken, unless --include-vcs is given. A listed name
that does not exist, is not a regular file or is not beneath FOLDER is named,
and the run goes on without it.

Each run keeps the files it replaces in a run journal, under
$XDG_STATE_HOME/quillbatch/runs (~/.local/state/quillbatch/runs when unset): the
old file itself where it can (no copy), else a copy; the last 20 runs are kept,
at most 1 GB. --undo puts back every file that still holds what the run wrote,
with its mode, and reverses its renames; a file changed since, or that is a
symbolic link now or lies beneath one, is left alone and named. An undo is a
run too. A journal that cannot be written, or that is not the user's own
(writable by group or others, or owned by another user), stops the run before
any file, unless --no-journal.

Output: one line per file, "changed: PATH", "renamed: OLD -> NEW",
"read-only: PATH" or "same file as FIRST: PATH" ("would change", "would
rename" with --dry-run), then a summary. Failures are named on standard error
with their reason; progress is shown there when it is a terminal.

Exit status:
  0  every file went through
  1  some files failed (a pattern that gave up on one among them), a
     subfolder could not be read, a listed file was missing, or the saved
     files could not be put on the disk
  2  bad usage, an invalid mask or pattern, a folder that does not exist or
     cannot be read, a file list that cannot be read, --gitignore outside a
     git work tree, or a run journal that is not to be trusted (nothing was
     done)
  3  with --diff: something would change (0: nothing would)
Interrupted (Ctrl+C): the run stops after the files in hand, prints the summary
and ends by that signal.
)";
}

// A single line: the program name, the name in parentheses and QB_VERSION, or "unknown" when the
// build set none.
std::string BatchVersionText() {
    return std::string(BatchProgramName) + " (Quillbatch) " + QB_VERSION + "\n";
}

}  // namespace qb
