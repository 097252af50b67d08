// The load filter for single-byte encodings: one pass from the file's bytes
// through the encoding's table into text, with no copy of the bytes and no
// UTF-8 in between.

#include "editor/loadfilter.h"
#include "editor/loadfilterrules.h"
#include "editor/textencoding.h"

#include <cstring>

namespace qb {

using namespace loadfilter;

struct TLoadFilter::TByteRules {
    struct TByte {
        char Out[4];          // the text it becomes
        unsigned char Length; // of Out
        unsigned char Mark;   // why it was replaced; 0: it was not
        char Break;           // '\r', '\n' or 0: the line break it stands for
    };
    std::array<TByte, 256> Bytes{};
    bool AsciiKept = false;  // plain ASCII bytes may be copied as they are
};

TLoadFilter::TLoadFilter(const TSingleByteTable& encoding) {
    auto rules = std::make_shared<TByteRules>();
    for (unsigned b = 0; b < 256; ++b) {
        TByteRules::TByte& to = rules->Bytes[b];
        const unsigned length = encoding.Length[b];
        const auto* character = reinterpret_cast<const unsigned char*>(encoding.Out[b].data());
        to.Length = 1;
        if (length == 0) {
            to.Out[0] = '?';
            to.Mark = NotEncodedMark;
        } else if (length == 1) {
            // An ASCII character: as in UTF-8.
            to.Out[0] = Tables.Out[character[0]];
            to.Mark = Tables.Bad[character[0]];
            if (character[0] == '\r' || character[0] == '\n') to.Break = static_cast<char>(character[0]);
        } else if (NotText(character, static_cast<int>(length))) {
            to.Out[0] = '?';
            to.Mark = NotTextMark;
        } else {
            std::memcpy(to.Out, character, length);
            to.Length = static_cast<unsigned char>(length);
        }
    }
    rules->AsciiKept = encoding.AsciiKept;
    Rules = std::move(rules);
}

char TLoadFilter::LineBreakOf(const TByteRules& rules, unsigned char c) { return rules.Bytes[c].Break; }

// Where the encoding keeps ASCII as it is, plain runs are copied 16 bytes at
// a time, as for UTF-8; every other byte takes its table entry. Branch-free
// for those: all four bytes of the entry are stored, and the position moves
// on by its length, or not at all for the LF of a CR LF pair.
void TLoadFilter::ConvertTable(std::string_view bytes, std::string& text) {
    const TByteRules& rules = *Rules;
    const unsigned char* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    char previous = static_cast<char>(Previous);
    unsigned char bad = 0;
    char out[LoadBlockSize + 32];  // a pass of the loop adds at most 20
    std::size_t i = 0, j = 0;
    while (i < n) {
        if (j > LoadBlockSize) {
            text.append(out, j);
            j = 0;
        }
        if (rules.AsciiKept && n - i >= 16 && !(previous == '\r' && in[i] == '\n')) {
            const unsigned special = NotPlainBytes(in + i);
            const std::size_t run = special ? static_cast<std::size_t>(__builtin_ctz(special)) : 16;
            if (run) {
                std::memcpy(out + j, in + i, 16);  // the buffer has room; only the run counts
                i += run;
                j += run;
                previous = in[i - 1] == '\n' ? '\n' : 0;
                if (run == 16) continue;
            }
        }
        const TByteRules::TByte& to = rules.Bytes[in[i++]];
        std::memcpy(out + j, to.Out, 4);
        j += (to.Break == '\n' && previous == '\r') ? 0 : to.Length;
        bad |= to.Mark;
        previous = to.Break;
    }
    text.append(out, j);
    Previous = static_cast<unsigned char>(previous);
    Note(bad);
}

}  // namespace qb
