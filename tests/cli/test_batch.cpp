// quillbatch-batch run as a program on real folders: the files on disk, the
// lines it prints and its exit status.

#include "batchfixture.h"

#include <regex>
#include <tuple>

using namespace qbclitest;
namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// ---- edits that go through -------------------------------------------------------

struct TEditCase {
    // Doubles as the test's name through the name generator at the end of the instantiation, so
    // each value must be unique and use only letters, digits and underscores, as googletest
    // requires.
    const char* Name;
    // Options only; the fixture's Run is relied on to point the program at the test folder.
    std::vector<std::string> Args;
    TFiles Before;
    TFiles After;  // the whole folder afterwards
    // Expected standard output lines in any order, with "{D}" where the test folder's path
    // appears.
    std::vector<std::string> Out;
};

// googletest prints a failing parameter with this overload, so a failure shows the case's name
// instead of a dump of its vectors and maps.
void PrintTo(const TEditCase& c, std::ostream* os) { *os << c.Name; }

// Joins the folder fixture to a TEditCase parameter; it adds no members of its own.
class BatchEdits : public BatchCommand, public testing::WithParamInterface<TEditCase> {};

// One shared body for every edit case: put the files, run, then check the exit status, standard
// error, the whole tree and the printed lines.
TEST_P(BatchEdits, FilesOnDiskAndOutput) {
    const TEditCase& c = GetParam();
    Put(c.Before);
    TRun run = Run(c.Args);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    // Tree holds the whole folder, so a leftover temporary file or a missing rename fails here
    // just as wrong text does.
    EXPECT_EQ(Tree(), c.After);
    // Both sides go through the line helpers, so the order in which files are reported does not
    // decide the result.
    EXPECT_EQ(SortedLines(run.Out), Lines(c.Out));
}

// The end of a summary line with nothing renamed, skipped or failed.
const std::string NoneElse = " 0 renamed, 0 skipped as read-only, 0 failed";

// In "Replace", b.htm's "wordword word" has matches at bytes 0, 4 and 9; the one at 4 directly
// follows the first edit and is the single passed-over occurrence, while c.txt and d.phtml are not
// scanned at all, giving "2 files scanned". In "Insert", "abb" becomes "abXab", and the inserted
// "a" with the old second "b" forms a new "ab", so "Xa" is put in again, giving "abXabXa".
// "ReplaceThenInsert" shows the insert sees the replaced text: "ab" turns into "bb" and then into
// "b!b!".
INSTANTIATE_TEST_SUITE_P(Cases, BatchEdits, testing::Values(
    // The window's restart rule, not sed's: after "other" the search resumes one
    // byte later, so the "word" glued to the first one stays.
    TEditCase{"Replace", {"--replace", "word", "--with", "other"},
              {{"a.htm", "one word, two word\n"}, {"b.html", "wordword word\n"},
               {"c.txt", "word\n"}, {"d.phtml", "word\n"}},
              {{"a.htm", "one other, two other\n"}, {"b.html", "otherword other\n"},
               {"c.txt", "word\n"}, {"d.phtml", "word\n"}},
              {"changed: {D}/a.htm", "changed: {D}/b.html",
               "2 files scanned, 2 changed," + NoneElse +
                   ", 1 occurrence right after an edit passed over (--every replaces them)"}},
    TEditCase{"ReplaceWithNothing", {"--replace", "word", "--with", ""},
              {{"a.htm", "a word b\n"}}, {{"a.htm", "a  b\n"}},
              {"changed: {D}/a.htm", "1 files scanned, 1 changed," + NoneElse}},
    TEditCase{"Insert", {"--insert", "Xa", "--after", "ab"},
              {{"a.htm", "abb"}}, {{"a.htm", "abXabXa"}},
              {"changed: {D}/a.htm", "1 files scanned, 1 changed," + NoneElse}},
    TEditCase{"ReplaceThenInsert", {"--replace", "a", "--with", "b", "--insert", "!", "--after", "b"},
              {{"a.htm", "ab"}}, {{"a.htm", "b!b!"}},
              {"changed: {D}/a.htm", "1 files scanned, 1 changed," + NoneElse}},
    // A line break put in by the edit takes each file's own style.
    TEditCase{"LineBreaksKept", {"--insert", "\n", "--after", "word"},
              {{"lf.htm", "word\nx\n"}, {"crlf.htm", "word\r\nx\r\n"}, {"cr.htm", "word\rx\r"}},
              {{"lf.htm", "word\n\nx\n"}, {"crlf.htm", "word\r\n\r\nx\r\n"}, {"cr.htm", "word\r\rx\r"}},
              {"changed: {D}/lf.htm", "changed: {D}/crlf.htm", "changed: {D}/cr.htm",
               "3 files scanned, 3 changed," + NoneElse}},
    TEditCase{"MaskIgnoresCase", {"--mask", "*.TXT", "--replace", "word", "--with", "other"},
              {{"a.txt", "word"}, {"b.htm", "word"}}, {{"a.txt", "other"}, {"b.htm", "word"}},
              {"changed: {D}/a.txt", "1 files scanned, 1 changed," + NoneElse}},
    TEditCase{"Names", {"--replace", "old", "--with", "new", "--names"},
              {{"old-page.htm", "old text\n"}, {"keep.htm", "nothing\n"}},
              {{"new-page.htm", "new text\n"}, {"keep.htm", "nothing\n"}},
              {"renamed: {D}/old-page.htm -> {D}/new-page.htm", "changed: {D}/new-page.htm",
               "2 files scanned, 1 changed, 1 renamed, 0 skipped as read-only, 0 failed"}},
    TEditCase{"NamesOnly", {"--replace", "old", "--with", "new", "--names-only"},
              {{"old-page.htm", "old text\n"}}, {{"new-page.htm", "old text\n"}},
              {"renamed: {D}/old-page.htm -> {D}/new-page.htm",
               "1 files scanned, 0 changed, 1 renamed, 0 skipped as read-only, 0 failed"}},
    // Only the name is searched, never the folder; a "/" in the new name moves the file.
    TEditCase{"NameMovesIntoFolder", {"--replace", "x-", "--with", "x-sub/", "--names-only"},
              {{"x-a.htm", "x-"}, {"x-sub/keep.txt", ""}},
              {{"x-sub/a.htm", "x-"}, {"x-sub/keep.txt", ""}},
              {"renamed: {D}/x-a.htm -> {D}/x-sub/a.htm",
               "1 files scanned, 0 changed, 1 renamed, 0 skipped as read-only, 0 failed"}},
    TEditCase{"ReadOnlyFileKeepsItsText", {"--replace", "word", "--with", "other"},
              {{"bin.htm", "word\x01word\n"}, {"text.htm", "word\n"}},
              {{"bin.htm", "word\x01word\n"}, {"text.htm", "other\n"}},
              {"read-only: {D}/bin.htm", "changed: {D}/text.htm",
               "2 files scanned, 1 changed, 0 renamed, 1 skipped as read-only, 0 failed"}},
    TEditCase{"ReadOnlyFileIsStillRenamed", {"--replace", "word", "--with", "other", "--names"},
              {{"word.htm", "word\0\xff"s}}, {{"other.htm", "word\0\xff"s}},
              {"renamed: {D}/word.htm -> {D}/other.htm", "read-only: {D}/other.htm",
               "1 files scanned, 0 changed, 1 renamed, 1 skipped as read-only, 0 failed"}},
    // UTF-8 text and names are edited; Latin-1 and binary files are passed over.
    TEditCase{"Utf8TextAndNames", {"--replace", "caf\xC3\xA9", "--with", "th\xC3\xA9", "--names"},
              {{"caf\xC3\xA9.htm", "Caf\xC3\xA9 \xE2\x80\x94 caf\xC3\xA9\r\n"},
               {"emoji.htm", "\xF0\x9F\x98\x80" "caf\xC3\xA9\xF0\x9F\x98\x80" "caf\xC3\xA9\n"},
               {"latin1.htm", "caf\xE9 caf\xC3\xA9\n"}, {"bin.htm", "caf\xC3\xA9\0"s}},
              {{"th\xC3\xA9.htm", "Caf\xC3\xA9 \xE2\x80\x94 th\xC3\xA9\r\n"},
               {"emoji.htm", "\xF0\x9F\x98\x80" "th\xC3\xA9\xF0\x9F\x98\x80" "th\xC3\xA9\n"},
               {"latin1.htm", "caf\xE9 caf\xC3\xA9\n"}, {"bin.htm", "caf\xC3\xA9\0"s}},
              {"renamed: {D}/caf\xC3\xA9.htm -> {D}/th\xC3\xA9.htm", "changed: {D}/th\xC3\xA9.htm",
               "changed: {D}/emoji.htm",
               "read-only: {D}/latin1.htm (not UTF-8 and declares no encoding; --encoding=NAME would open it)",
               "read-only: {D}/bin.htm",
               "4 files scanned, 2 changed, 1 renamed, 2 skipped as read-only, 0 failed"}},
    // "?" is one character: "\xC3\xA9" is one, "e" with a combining accent two.
    TEditCase{"Utf8Mask", {"--mask", "r?sum?.htm", "--replace", "a", "--with", "b"},
              {{"r\xC3\xA9sum\xC3\xA9.htm", "a"}, {"re\xCC\x81sume\xCC\x81.htm", "a"}},
              {{"r\xC3\xA9sum\xC3\xA9.htm", "b"}, {"re\xCC\x81sume\xCC\x81.htm", "a"}},
              {"changed: {D}/r\xC3\xA9sum\xC3\xA9.htm", "1 files scanned, 1 changed," + NoneElse}}),
    [](const testing::TestParamInfo<TEditCase>& info) { return std::string(info.param.Name); });

// A folder named like a matching file is walked with --subfolders but never counted as a file of
// its own.
TEST_F(BatchCommand, SubfoldersOnlyWhenAsked) {
    // dir.htm is a folder: never listed itself, but walked.
    const TFiles before{{"a.htm", "word"}, {"sub/b.htm", "word"}, {"sub/deeper/c.htm", "word"},
                        {"dir.htm/d.htm", "word"}, {"sub/e.txt", "word"}};
    Put(before);
    // With no --subfolders, only the files directly in the folder are edited.
    TRun flat = Run({"--replace", "word", "--with", "other"});
    EXPECT_EQ(flat.Status, 0) << flat.Err;
    // Starts from the first state and changes only a.htm, so any other file that changed fails the
    // check.
    TFiles after = before;
    after["a.htm"] = "other";
    EXPECT_EQ(Tree(), after);

    // Putting each file on the disk at once changes when, not what, is written.
    TRun deep = Run({"--replace", "word", "--with", "new", "--subfolders", "--sync=each"});
    EXPECT_EQ(deep.Status, 0) << deep.Err;
    EXPECT_EQ(Tree(), (TFiles{{"a.htm", "other"}, {"sub/b.htm", "new"}, {"sub/deeper/c.htm", "new"},
                              {"dir.htm/d.htm", "new"}, {"sub/e.txt", "word"}}));
    EXPECT_EQ(SortedLines(deep.Out),
              Lines({"changed: {D}/sub/b.htm", "changed: {D}/sub/deeper/c.htm", "changed: {D}/dir.htm/d.htm",
                     "4 files scanned, 3 changed," + NoneElse}));
}

// No folder argument: the program is spawned inside Dir and must work on its working folder.
TEST_F(BatchCommand, WorkingFolderByDefault) {
    Put({{"a.htm", "word"}});
    TRun run = Spawn(TSpawn({"--replace", "word", "--with", "other"}, Dir));
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(Tree(), (TFiles{{"a.htm", "other"}}));
    // Reported paths then begin with "./" rather than with the folder's full path.
    EXPECT_EQ(SortedLines(run.Out), Lines({"changed: ./a.htm", "1 files scanned, 1 changed," + NoneElse}));
}

// Checks that a file with no effective edit keeps its inode, time stamps and mode, and that a real
// edit writes a new file carrying the old mode.
TEST_F(BatchCommand, UnchangedFilesAreNotRewritten) {
    Put({{"none.htm", "nothing"}, {"same.htm", "word"}});
    // A mode other than the usual default, so keeping it at the end proves something.
    chmod((Dir + "/same.htm").c_str(), 0640);
    auto stamp = [this](const char* name) {
        struct stat st {};
        stat((Dir + "/" + name).c_str(), &st);
        // Inode, modification time to the nanosecond, and permission bits; any rewrite would move
        // at least one of them.
        return std::make_tuple(st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_mode & 07777);
    };
    const auto none = stamp("none.htm"), same = stamp("same.htm");

    // Edits that give the same text change nothing.
    TRun idle = Run({"--replace", "word", "--with", "word"});
    EXPECT_EQ(idle.Status, 0) << idle.Err;
    // Only the summary is printed: a file whose text comes out the same is not counted as changed.
    EXPECT_EQ(idle.Out, "2 files scanned, 0 changed," + NoneElse + "\n");
    EXPECT_EQ(stamp("none.htm"), none);
    EXPECT_EQ(stamp("same.htm"), same);

    TRun real = Run({"--replace", "word", "--with", "other"});
    EXPECT_EQ(real.Status, 0) << real.Err;
    EXPECT_EQ(Tree(), (TFiles{{"none.htm", "nothing"}, {"same.htm", "other"}}));
    EXPECT_EQ(stamp("none.htm"), none);
    // A different inode shows the new text went into a new file that took the old one's place, not
    // into the old file.
    EXPECT_NE(std::get<0>(stamp("same.htm")), std::get<0>(same));  // written anew ...
    EXPECT_EQ(std::get<3>(stamp("same.htm")), 0640u);              // ... keeping its permissions
}

// ---- dry run -------------------------------------------------------------------------

TEST_F(BatchCommand, DryRunWritesNothingAndForetellsTheRealRun) {
    // Covers a rename with an edit, a CRLF file, a file reported read-only and a file with nothing
    // to do.
    const TFiles before{{"old-a.htm", "old\n"}, {"b.htm", "old\r\n"}, {"bin.htm", "old\x02"},
                        {"none.htm", "x"}};
    Put(before);
    const std::vector<std::string> args{"--replace", "old", "--with", "new", "--names", "--dry-run"};
    TRun dry = Run(args);
    EXPECT_EQ(dry.Status, 0) << dry.Err;
    EXPECT_EQ(dry.Err, "");
    EXPECT_EQ(Tree(), before);
    // The change of old-a.htm is announced under its new name, as the real run reports it.
    EXPECT_EQ(SortedLines(dry.Out),
              Lines({"would rename: {D}/old-a.htm -> {D}/new-a.htm", "would change: {D}/new-a.htm",
                     "would change: {D}/b.htm", "read-only: {D}/bin.htm",
                     "dry run: 4 files scanned, 2 would change, 1 would be renamed, "
                     "1 skipped as read-only, 0 failed"}));

    // The same files in the same order, line for line.
    TRun real = Run({args.begin(), args.end() - 1});
    EXPECT_EQ(real.Status, 0) << real.Err;
    // Cuts off the summary line: searching back from size()-2 skips the final break. For
    // "x\nsum\n" (6 bytes) rfind from 4 finds the break at 1, and erasing from 2 leaves "x\n".
    auto body = [](std::string out) { return out.erase(out.rfind('\n', out.size() - 2) + 1); };
    // Compared unsorted, so the real run must report the same files in the same order as the dry
    // run.
    EXPECT_EQ(body(real.Out),
              Replaced(Replaced(body(dry.Out), "would change: ", "changed: "), "would rename: ", "renamed: "));
    EXPECT_TRUE(real.Out.ends_with("\n4 files scanned, 2 changed, 1 renamed, 1 skipped as read-only, 0 failed\n"))
        << real.Out;
    // The dry run's forecast came true: bin.htm and none.htm keep their bytes, while the other two
    // are edited and one renamed.
    EXPECT_EQ(Tree(), (TFiles{{"new-a.htm", "new\n"}, {"b.htm", "new\r\n"}, {"bin.htm", "old\x02"},
                              {"none.htm", "x"}}));
}

// ---- failures ------------------------------------------------------------------------

struct TFailureCase {
    const char* Name;
    std::vector<std::string> Args;
    TFiles Before;
    TFiles After;
    // Matched exactly after "{D}" becomes the test folder's path.
    std::string Error;    // the whole of standard error
    // Only this last line is checked; the lines before it are not.
    std::string Summary;  // last line of standard output
};

void PrintTo(const TFailureCase& c, std::ostream* os) { *os << c.Name; }

class BatchFailures : public BatchCommand, public testing::WithParamInterface<TFailureCase> {};

// Every failure case must exit with 1, name its reason on standard error and still print a
// summary.
TEST_P(BatchFailures, NamedWithTheirReasonAndExitOne) {
    const TFailureCase& c = GetParam();
    Put(c.Before);
    TRun run = Run(c.Args);
    EXPECT_EQ(run.Status, 1);
    // "{D}" is replaced here by the folder's path.
    EXPECT_EQ(run.Err, Replaced(c.Error, "{D}", Dir));
    EXPECT_EQ(Tree(), c.After);
    // Stops the test before the substring below when nothing was printed.
    ASSERT_FALSE(run.Out.empty());
    // Keeps the last line: the break before it is found by searching back from the byte before the
    // final newline.
    EXPECT_EQ(run.Out.substr(run.Out.rfind('\n', run.Out.size() - 2) + 1), c.Summary + "\n");
}

// The collision is reported the same way with and without --dry-run, and a move into a folder that
// does not exist creates no folder.
INSTANTIATE_TEST_SUITE_P(Cases, BatchFailures, testing::Values(
    // An existing file is never replaced: both stay as they are.
    TFailureCase{"RenameCollision", {"--replace", "old", "--with", "new", "--names-only"},
                 {{"old.htm", "old text"}, {"new.htm", "kept"}},
                 {{"old.htm", "old text"}, {"new.htm", "kept"}},
                 "quillbatch-batch: cannot rename {D}/old.htm to {D}/new.htm: File exists\n",
                 "2 files scanned, 0 changed, 0 renamed, 0 skipped as read-only, 1 failed"},
    TFailureCase{"RenameCollisionForeseen", {"--replace", "old", "--with", "new", "--names-only", "--dry-run"},
                 {{"old.htm", "old text"}, {"new.htm", "kept"}},
                 {{"old.htm", "old text"}, {"new.htm", "kept"}},
                 "quillbatch-batch: cannot rename {D}/old.htm to {D}/new.htm: File exists\n",
                 "dry run: 2 files scanned, 0 would change, 0 would be renamed, 0 skipped as read-only, 1 failed"},
    // As in the window, the edited text is still saved, under the old name.
    TFailureCase{"RenameCollisionTextStillSaved", {"--replace", "old", "--with", "new", "--names"},
                 {{"old.htm", "old text"}, {"new.htm", "kept"}},
                 {{"old.htm", "new text"}, {"new.htm", "kept"}},
                 "quillbatch-batch: cannot rename {D}/old.htm to {D}/new.htm: File exists\n",
                 "2 files scanned, 1 changed, 0 renamed, 0 skipped as read-only, 1 failed"},
    TFailureCase{"MoveIntoMissingFolder", {"--replace", "x-", "--with", "nosub/", "--names-only"},
                 {{"x-a.htm", "a"}}, {{"x-a.htm", "a"}},
                 "quillbatch-batch: cannot rename {D}/x-a.htm to {D}/nosub/a.htm: No such file or directory\n",
                 "1 files scanned, 0 changed, 0 renamed, 0 skipped as read-only, 1 failed"}),
    [](const testing::TestParamInfo<TFailureCase>& info) { return std::string(info.param.Name); });

// A link to a missing file counts as scanned and as failed, but the other files are still edited.
TEST_F(BatchCommand, FileThatCannotBeOpenedFailsAndTheRunGoesOn) {
    Put({{"a.htm", "word"}});
    // A relative target, so the link is dangling inside the test folder.
    fs::create_symlink("missing.htm", fs::path(Dir) / "dead.htm");
    TRun run = Run({"--replace", "word", "--with", "other"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "quillbatch-batch: cannot open " + Dir + "/dead.htm: No such file or directory\n");
    // The link itself is left as it was, still pointing at its missing target.
    EXPECT_EQ(Tree(), (TFiles{{"a.htm", "other"}, {"dead.htm", "-> missing.htm"}}));
    EXPECT_EQ(SortedLines(run.Out),
              Lines({"changed: {D}/a.htm", "2 files scanned, 1 changed, 0 renamed, 0 skipped as read-only, 1 failed"}));
}

TEST_F(BatchCommand, FailedSaveLeavesTheFileWhole) {
    // big.htm holds 205 bytes and its edited copy would hold 206, both over the 100-byte limit;
    // small.htm's "other" is 5 bytes and saves.
    const std::string text(200, 'w');
    Put({{"big.htm", "word " + text}, {"small.htm", "word"}});
    // Files may not grow past 100 bytes: the big file's new copy cannot be
    // written (nor the run journal's manifest, so the run goes without it).
    TSpawn spawn({"--replace", "word", "--with", "other", "--no-journal", Dir});
    spawn.FileSizeLimit = 100;
    TRun run = Spawn(spawn);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "quillbatch-batch: cannot save " + Dir + "/big.htm: File too large\n");
    // big.htm keeps all its 205 old bytes and no partial copy remains beside it.
    EXPECT_EQ(Tree(), (TFiles{{"big.htm", "word " + text}, {"small.htm", "other"}}));  // no temporary file left
    EXPECT_EQ(SortedLines(run.Out),
              Lines({"changed: {D}/small.htm", "2 files scanned, 1 changed, 0 renamed, 0 skipped as read-only, 1 failed"}));
}

// Each usage error exits with 2, prints nothing on standard output, adds the help hint to the
// message and leaves the folder untouched.
TEST_F(BatchCommand, BadUsageChangesNothing) {
    const TFiles before{{"a.htm", "word"}};
    Put(before);
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--replace", "word"}, "--replace needs --with"},
        {{"--with", "x"}, "--with needs --replace"},
        {{"--insert", "x"}, "--insert needs --after"},
        {{"--after", "x"}, "--after needs --insert"},
        {{"--replace", "", "--with", "x"}, "the text of --replace is empty"},
        {{"--insert", "x", "--after", ""}, "the text of --after is empty"},
        {{"--names"}, "nothing to do: give --replace TEXT --with TEXT, --insert TEXT --after TEXT, or both"},
        {{"--replace", "a", "--with", "b", "--mask", "[a"}, "invalid mask '[a'"},
        {{"--replace", "a", "--with", "b", "--mask", ""}, "invalid mask ''"},
        {{"--replace", "a", "--with", "b", "--bogus"}, "unknown option '--bogus'"},
        // Named as written: a letter inside a group, a long option given a text.
        {{"--replace", "a", "--with", "b", "-xv"}, "unknown option '-x'"},
        {{"--replace", "a", "--with", "b", "--names=1"}, "option '--names' takes no text"},
        {{"--replace", "a", "--with", "b", "--dry-run=yes"}, "option '--dry-run' takes no text"},
        {{"--replace", "a", "--with", "b", "other-folder"}, "one folder only; also given: 'other-folder'"},
        {{"--replace", "a", "--with"}, "option '--with' needs a text"},
        {{"--replace", "a", "--with", "b", "--sync", "never"}, "--sync takes 'each' or 'end', not 'never'"},
        // A byte of a two-byte character alone would match inside "\xC3\xA9".
        {{"--replace", "\xA9", "--with", "b"}, "the text of --replace is not valid UTF-8"},
        {{"--insert", "x\xE9", "--after", "b"}, "the text of --insert is not valid UTF-8"},
        {{"--replace", "a", "--with", "b", "--jobs", "0"}, "--jobs takes a number from 1 to 1024, not '0'"},
        {{"--replace", "a", "--with", "b", "--jobs=-2"}, "--jobs takes a number from 1 to 1024, not '-2'"},
        {{"--replace", "a", "--with", "b", "--jobs=2x"}, "--jobs takes a number from 1 to 1024, not '2x'"},
        {{"--replace", "a", "--with", "b", "--jobs=1025"}, "--jobs takes a number from 1 to 1024, not '1025'"},
    };
    // One spawn per case, each on the same untouched files.
    for (const auto& [args, message] : cases) {
        // Labels any failure in this pass with the message expected.
        SCOPED_TRACE(message);
        // The folder goes first so that a missing option argument stays last.
        std::vector<std::string> withFolder{Dir};
        // For {"--replace", "a", "--with"}, a folder put last would be taken as the text of --with
        // and the missing-text error would not appear.
        withFolder.insert(withFolder.end(), args.begin(), args.end());
        TRun run = Spawn(TSpawn(withFolder));
        EXPECT_EQ(run.Status, 2);
        EXPECT_EQ(run.Out, "");
        // The reason and then the hint to --help, each on its own line.
        EXPECT_EQ(run.Err, "quillbatch-batch: " + message +
                               "\nTry 'quillbatch-batch --help' for more information.\n");
        EXPECT_EQ(Tree(), before);
    }
}

// A missing folder and a file given as the folder both exit with 2, but without the help hint that
// usage errors add.
TEST_F(BatchCommand, FolderThatDoesNotExistOrIsAFile) {
    Put({{"a.htm", "word"}});
    for (const auto& [folder, message] : std::vector<std::pair<std::string, std::string>>{
             {Dir + "/missing", "folder does not exist: " + Dir + "/missing"},
             {Dir + "/a.htm", "not a folder: " + Dir + "/a.htm"}}) {
        TRun run = Spawn(TSpawn({"--replace", "word", "--with", "other", folder}));
        EXPECT_EQ(run.Status, 2);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, "quillbatch-batch: " + message + "\n");
    }
    // Checked once after both runs: neither touched a.htm.
    EXPECT_EQ(Tree(), (TFiles{{"a.htm", "word"}}));
}

// ---- the program itself --------------------------------------------------------------

TEST_F(BatchCommand, HelpAndVersion) {
    for (const char* help : {"--help", "-h"}) {
        // "--replace x" alone would be a usage error, so a status of 0 shows help is handled
        // before the other checks.
        TRun run = Run({help, "--replace", "x"});  // help wins over the rest
        EXPECT_EQ(run.Status, 0);
        EXPECT_EQ(run.Err, "");
        EXPECT_TRUE(run.Out.starts_with("Usage: quillbatch-batch [OPTION]... [FOLDER]\n")) << run.Out;
        // "--names " keeps its trailing space so that "--names-only" cannot satisfy it.
        for (const char* word : {"--mask=MASK", "--subfolders", "--replace=TEXT", "--with=TEXT", "--insert=TEXT",
                                 "--after=TEXT", "--names ", "--names-only", "--dry-run", "--version",
                                 "Exit status:"})
            EXPECT_NE(run.Out.find(word), std::string::npos) << word;
    }
    TRun run = Run({"--version"});
    EXPECT_EQ(run.Status, 0);
    // regex_match must cover the whole output: three dotted numbers and one line break, nothing
    // more.
    EXPECT_TRUE(std::regex_match(run.Out, std::regex("quillbatch-batch \\(Quillbatch\\) [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << run.Out;
}

// Ctrl+C ends the run between two files: every file is whole, old or new, no
// temporary file is left, and the summary is printed before the program ends
// by the signal. With several jobs the files in hand are finished: those done
// are the first ones of the list, each reported.
class BatchInterrupt : public BatchCommand, public testing::WithParamInterface<const char*> {};

TEST_P(BatchInterrupt, StopsBetweenFiles) {
    // Enough files that the output outgrows the first 4 KB piece, so the signal comes while work
    // remains.
    constexpr int Count = 1500;
    TFiles before;
    // Each file reads "word N", with N the same number as in its name.
    for (int i = 0; i < Count; ++i) before["f" + std::to_string(i) + ".htm"] = "word " + std::to_string(i);
    Put(before);
    // The job count comes from the test parameter and the folder is given explicitly.
    TSpawn spawn({"--replace", "word", "--with", "other", GetParam(), Dir});
    bool sent = false;
    // Output reaches the pipe in 4 KB pieces, so the first comes well before the end.
    spawn.OnOutput = [&sent](pid_t pid, const std::string&) {
        // Only the first piece of output sends SIGINT; later calls just set the flag again.
        if (!sent) kill(pid, SIGINT);
        sent = true;
    };
    TRun run = Spawn(spawn);
    // Without any output before the end, no signal was sent and the checks below would mean
    // nothing.
    ASSERT_TRUE(sent);
    EXPECT_EQ(run.Signal, SIGINT);
    // The summary still counts all 1500 files as scanned although the run stopped early.
    EXPECT_NE(run.Out.find("1500 files scanned, "), std::string::npos) << run.Out;
    EXPECT_NE(run.Err.find("quillbatch-batch: interrupted after "), std::string::npos) << run.Err;

    TFiles after = Tree();
    // Same number of entries as before: no temporary file remains and none is missing.
    ASSERT_EQ(after.size(), before.size());  // no temporary files
    int changed = 0;
    for (const auto& [name, bytes] : after) {
        // substr(5) drops the 5 bytes of "word ", leaving the file's number.
        const std::string number = before.at(name).substr(5);
        // Each file is either wholly old or wholly new, never partly written.
        EXPECT_TRUE(bytes == "word " + number || bytes == "other " + number) << name << ": " << bytes;
        if (bytes.starts_with("other")) {
            ++changed;
            // Every file found changed on disk was also reported, so no finished file goes
            // unmentioned.
            EXPECT_NE(run.Out.find("changed: " + Dir + "/" + name + "\n"), std::string::npos) << name;
        }
    }
    // Fewer than all files changed, so the interrupt really came before the end.
    EXPECT_LT(changed, Count);
    // The summary's count and the error's count both agree with what is on disk.
    EXPECT_NE(run.Out.find(", " + std::to_string(changed) + " changed,"), std::string::npos) << run.Out;
    EXPECT_NE(run.Err.find("interrupted after " + std::to_string(changed) + " of 1500 files"), std::string::npos)
        << run.Err;
}

INSTANTIATE_TEST_SUITE_P(Jobs, BatchInterrupt, testing::Values("--jobs=1", "--jobs=4"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Skips the 7 characters of "--jobs=", so "--jobs=4" names the case
                             // "4Jobs".
                             return std::string(info.param + 7) + "Jobs";
                         });

}  // namespace
