/*
 * Writes one file's change as a unified diff. AppendUnifiedDiff writes git-style headers, splits
 * both texts with SplitLines, gets changed blocks from DiffLines and hands them to AppendHunks.
 * AppendHunks groups nearby blocks into hunks and writes each line through AppendLine.
 * AppendColored wraps a piece in a colour and its reset only when that colour is non-empty, so
 * NoColors adds no bytes.
 */
#include "transform/unifieddiff.h"

#include "platform/quotedname.h"
#include "transform/linediff.h"

#include <algorithm>
#include <vector>

namespace qb {

namespace {

using TLines = std::vector<std::string_view>;

void AppendColored(std::string& out, std::string_view color, const TDiffColors& colors, std::string_view text) {
    if (!color.empty()) out += color;
    out += text;
    if (!color.empty()) out += colors.Reset;
}

void AppendLine(std::string& out, char mark, std::string_view line, std::string_view color, const TDiffColors& colors) {
    // Only a trailing LF ends a line. It is stripped so the LF lands after the colour reset. A
    // line without one gets patch's no-newline marker.
    const bool ended = !line.empty() && line.back() == '\n';
    if (ended) line.remove_suffix(1);
    std::string text(1, mark);
    text += line;
    AppendColored(out, color, colors, text);
    out += '\n';
    if (!ended) out += "\\ No newline at end of file\n";
}

// "start,count" as diff -u writes it: 1-based; an empty side names the line before.
std::string Range(std::size_t start, std::size_t count) {
    std::string text = std::to_string(count == 0 ? start : start + 1);
    if (count != 1) text += "," + std::to_string(count);
    return text;
}

void AppendHunks(std::string& out, const TLines& a, const TLines& b, const std::vector<TLineBlock>& blocks,
                 const TDiffColors& colors, std::size_t context) {
    std::size_t i = 0;
    while (i < blocks.size()) {
        // Blocks closer than two contexts share a hunk.
        std::size_t j = i;
        // The gap is the unchanged lines between one block's end and the next one's start. With
        // context 3, a gap of 6 or fewer merges, since the two contexts would meet or overlap.
        while (j + 1 < blocks.size() &&
               blocks[j + 1].OldStart - (blocks[j].OldStart + blocks[j].OldCount) <= 2 * context)
            ++j;
        // Leading context is clamped at the file's start. The new side starts as many lines
        // earlier, because those lines are the same on both sides.
        const std::size_t oldStart = blocks[i].OldStart - std::min(context, blocks[i].OldStart);
        const std::size_t newStart = blocks[i].NewStart - (blocks[i].OldStart - oldStart);
        const std::size_t oldEnd = std::min(a.size(), blocks[j].OldStart + blocks[j].OldCount + context);
        // Trailing context is clamped at the old file's end. The new side ends the same number of
        // lines after its last block.
        const std::size_t newEnd = blocks[j].NewStart + blocks[j].NewCount + (oldEnd - blocks[j].OldStart - blocks[j].OldCount);
        AppendColored(out, colors.Hunk, colors,
                      "@@ -" + Range(oldStart, oldEnd - oldStart) + " +" + Range(newStart, newEnd - newStart) + " @@");
        out += '\n';
        std::size_t at = oldStart;
        for (std::size_t k = i; k <= j; ++k) {
            const TLineBlock& block = blocks[k];
            // Unchanged lines up to each block are written as context before its removals and
            // additions.
            for (; at < block.OldStart; ++at) AppendLine(out, ' ', a[at], {}, colors);
            for (std::size_t n = 0; n < block.OldCount; ++n) AppendLine(out, '-', a[block.OldStart + n], colors.Removed, colors);
            for (std::size_t n = 0; n < block.NewCount; ++n) AppendLine(out, '+', b[block.NewStart + n], colors.Added, colors);
            at = block.OldStart + block.OldCount;
        }
        for (; at < oldEnd; ++at) AppendLine(out, ' ', a[at], {}, colors);
        i = j + 1;
    }
}

}  // namespace

void AppendUnifiedDiff(std::string& out, std::string_view oldName, std::string_view newName,
                       std::string_view oldBytes, std::string_view newBytes, const TDiffColors& colors,
                       std::size_t context) {
    const bool renamed = oldName != newName;
    const bool changed = oldBytes != newBytes;
    // Equal names and bytes give no output. A rename alone gives headers with no hunks.
    if (!renamed && !changed) return;
    // Names quoted as git quotes them, so that a line feed in a name cannot
    // end a header early and patch still finds the file.
    const std::string oldA = DiffQuotedPath("a/" + std::string(oldName));
    const std::string newB = DiffQuotedPath("b/" + std::string(newName));
    auto header = [&](const std::string& text) {
        AppendColored(out, colors.Header, colors, text);
        out += '\n';
    };
    header("diff --git " + oldA + " " + newB);
    if (renamed) {
        header("rename from " + DiffQuotedPath(oldName));
        header("rename to " + DiffQuotedPath(newName));
    }
    if (changed) {
        header("--- " + oldA);
        header("+++ " + newB);
    }
    if (!changed) return;
    const TLines a = SplitLines(oldBytes), b = SplitLines(newBytes);
    AppendHunks(out, a, b, DiffLines(a, b), colors, context);
}

}  // namespace qb
