/*
 * Reads and writes the text of a run manifest. JournalRecord seals each line with " #" and its
 * XXH32 checksum. ReadRunManifest splits a manifest into lines, checks each seal, and hands the
 * space-separated fields of each record to ReadRecord, which fills a TRunManifest. Paths, kind,
 * about and undoes are unescaped as they are read; kept names, modes, sizes and hashes are taken
 * as they stand. A "failed" or "damaged" record changes a save entry read before it, so records
 * only take effect in file order.
 */
#include "runs/journalrecord.h"

#include "runs/journalfolder.h"

#include "support/md5_shell.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>
#include <xxhash.h>

namespace qb {

namespace {

constexpr std::string_view ChecksumMark = " #";

std::string Xxh3Hex(std::string_view bytes) {
    const XXH128_hash_t hash = XXH3_128bits(bytes.data(), bytes.size());
    char text[40];
    // The high 64 bits come first, then the low: 32 hex digits, which fit in text[40] with the
    // terminating NUL.
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(hash.high64),
                  static_cast<unsigned long long>(hash.low64));
    return text;
}

std::string Checksum(std::string_view text) {
    char hex[16];
    // XXH32 with seed 0, as 8 lowercase hex digits; JournalRecord and CheckedText must both use
    // this form for a seal to match.
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(XXH32(text.data(), text.size(), 0)));
    return hex;
}

// The text of a record whose checksum holds; false otherwise.
bool CheckedText(std::string_view line, std::string_view& text) {
    // rfind takes the last " #", so an escaped field can never be mistaken for the mark, since
    // escaping turns every space into "%20".
    const std::size_t mark = line.rfind(ChecksumMark);
    if (mark == std::string_view::npos) return false;
    text = line.substr(0, mark);
    return line.substr(mark + ChecksumMark.size()) == Checksum(text);
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    // The <= yields a trailing empty field after a final space and one empty field for an empty
    // line, so f[0] in ReadRecord always exists.
    while (start <= line.size()) {
        std::size_t space = line.find(' ', start);
        if (space == std::string::npos) space = line.size();
        fields.push_back(line.substr(start, space - start));
        start = space + 1;
    }
    return fields;
}

}  // namespace

std::string JournalRecord(std::string_view text) {
    // One string ending in a newline, so a record reaches the manifest in a single write. For
    // example, "end" becomes "end #" followed by XXH32("end") and "\n".
    return std::string(text) + std::string(ChecksumMark) + Checksum(text) + "\n";
}

std::string JournalHash(std::string_view kind, std::string_view bytes) {
    // For an unknown kind the result is "", which callers compare as the hash.
    if (kind == JournalHashKind) return Xxh3Hex(bytes);
    if (kind == "md5") return Md5Hex(bytes);
    return std::string();
}

std::string EscapeJournalField(std::string_view text) {
    static const char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        // Covers space, line breaks and every other control byte, plus DEL and "%". For example,
        // "a b%" becomes "a%20b%25"; bytes from 0x80 up pass through unchanged.
        if (c <= 0x20 || c == 0x7F || c == '%') {
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string UnescapeJournalField(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A "%" without two bytes after it stays a literal "%". A non-hex first digit makes stoi
        // throw, and ReadRunManifest reports that as a damaged line.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

namespace {

// One record of a manifest into manifest; false for one this program does not know.
bool ReadRecord(const std::vector<std::string>& f, TRunManifest& manifest) {
    if (f[0] == "kind" && f.size() == 2) manifest.Kind = UnescapeJournalField(f[1]);
    else if (f[0] == "started" && f.size() == 2) manifest.Started = f[1];
    else if (f[0] == "about" && f.size() == 2) manifest.About = UnescapeJournalField(f[1]);
    else if (f[0] == "hash" && f.size() == 2) manifest.HashKind = f[1];
    else if (f[0] == "undoes" && f.size() == 2) manifest.Undoes = UnescapeJournalField(f[1]);
    else if (f[0] == "end" && f.size() == 1) manifest.Ended = true;
    else if (f[0] == "failed" && f.size() == 2)
        std::erase_if(manifest.Entries, [&](const TJournalEntry& e) {
            // Every save that kept this name is dropped, so the undo never puts back the old file
            // of a save that did not happen.
            return e.Kind == TJournalEntry::Save && e.File.Kept == f[1];
        });
    else if (f[0] == "damaged" && f.size() == 2) {
        for (TJournalEntry& e : manifest.Entries)
            if (e.Kind == TJournalEntry::Save && e.File.Kept == f[1]) e.File.Damaged = true;
    } else if (f[0] == "rename" && f.size() == 3) {
        TJournalEntry& e = manifest.Entries.emplace_back();
        e.Kind = TJournalEntry::Rename;
        e.From = UnescapeJournalField(f[1]);
        e.To = UnescapeJournalField(f[2]);
    } else if (f[0] == "save" && f.size() == 8) {
        TJournalEntry& e = manifest.Entries.emplace_back();
        // The aggregate follows TJournalSave's member order, not the line's: f[4] and f[6] are the
        // sizes, and f[5] and f[7] are the hashes. MODE is read as octal.
        e.File = {UnescapeJournalField(f[1]), f[2], static_cast<unsigned>(std::stoul(f[3], nullptr, 8)),
                  std::stoull(f[4]), std::stoull(f[6]), f[5], f[7]};
        // Rejecting empty names, names with "/" and names starting with "." keeps Kept a single
        // ordinary entry in the run folder.
        if (e.File.Kept.empty() || e.File.Kept.find('/') != std::string::npos || e.File.Kept.starts_with('.'))
            return false;
    } else {
        return false;
    }
    return true;
}

}  // namespace

bool ReadRunManifest(const std::string& folder, const std::string& id, TRunManifest& manifest, std::string& error) {
    const std::string path = folder + "/" + id + "/" + ManifestName;
    TJournalFolder held;
    if (error = held.Open(folder, false); !error.empty()) return false;
    TUniqueFd run = held.OpenRun(id, error);
    std::string text;
    if (!run.Valid()) return false;
    if (!ReadJournalFile(run.Get(), ManifestName, text)) {
        error = "no run " + id + " in " + folder;
        return false;
    }
    // Resetting leaves HashKind at "md5", so a version 1 manifest, which has no hash record, is
    // read with MD5 hashes.
    manifest = TRunManifest();
    manifest.Id = id;
    bool checked = true;
    std::size_t start = 0, lineNumber = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        // Text after the last newline is ignored; if there is no newline at all, lineNumber stays
        // 0 below.
        if (nl == std::string::npos) break;  // a record cut short by a crash
        const std::string_view line = std::string_view(text).substr(start, nl - start);
        start = nl + 1;
        std::string_view record = line;
        // A last record that does not add up was cut short (a crash, a full
        // disk): dropped; anywhere else the manifest is damaged.
        const bool whole = !checked || CheckedText(line, record);
        if (++lineNumber == 1) {
            // The first line decides how all later lines are read: with the unchecked magic, no
            // seal is expected and each line is a record as it stands.
            checked = line != ManifestMagicUnchecked;
            if (checked && (!CheckedText(line, record) || record != ManifestMagic)) {
                error = "damaged manifest " + path;
                return false;
            }
            continue;
        }
        try {
            // An unsealed line is tolerated only as the very last one. Anywhere else, it or a
            // record ReadRecord rejects makes the whole manifest damaged.
            if (!whole && start >= text.size()) break;
            if (!whole || !ReadRecord(Fields(std::string(record)), manifest)) throw std::invalid_argument("line");
        } catch (const std::exception&) {
            error = "damaged manifest " + path + " at line " + std::to_string(lineNumber);
            return false;
        }
    }
    if (lineNumber == 0) {
        error = "damaged manifest " + path;
        return false;
    }
    // Runs from before the undone run had a record of its own.
    if (manifest.Kind == "undo" && manifest.Undoes.empty() && manifest.About.starts_with("undo of "))
        manifest.Undoes = manifest.About.substr(8);
    return true;
}

}  // namespace qb
