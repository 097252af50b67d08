#include "editor/loadfilter.h"

#include "editor/loadfilterrules.h"
#include "platform/utf8.h"

#include <cstring>

namespace qb {

namespace {

using namespace loadfilter;

struct TRun {
    std::size_t Length;  // bytes that need nothing but a copy
    bool Ascii;          // the 16 bytes are all ASCII
};

#if defined(__SSE2__)
// How many of the 16 bytes at p need nothing but a copy: the run before the
// first byte that is to be replaced or is a CR, made of ASCII and whole,
// well-formed UTF-8 sequences that are text. 0 when the first byte needs
// more. Most text is such runs; a mismatch anywhere leaves the window to the
// byte loop.
TRun CopyableRun(const unsigned char* p) {
    // Plain ASCII, the common case, is known after one mask.
    const unsigned special = NotPlainBytes(p);
    if (special == 0) return {16, true};
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
    const unsigned controls = special & ~high;
    std::size_t limit = controls ? static_cast<std::size_t>(__builtin_ctz(controls)) : 16;
    if (high == 0) return {limit, true};
    // Continuation bytes 0x80-0xBF are, taken as signed, below -64.
    const unsigned continuation =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(0xC0)))));
    const unsigned highContinuation = continuation & high;
    unsigned leads = high & ~highContinuation;
    unsigned expected = 0;
    while (leads) {
        const std::size_t k = static_cast<std::size_t>(__builtin_ctz(leads));
        if (k >= limit) break;
        const TUtf8Lead lead = Utf8Leads[p[k]];
        const std::size_t length = lead.Length;
        // No lead, cut by the window or a control, a second byte out of its
        // range, or no text: the byte loop decides.
        if (length == 0 || k + length > limit || p[k + 1] < lead.Low || p[k + 1] > lead.High ||
            NotText(p + k, static_cast<int>(length))) {
            limit = k;
            break;
        }
        expected |= ((1u << (length - 1)) - 1) << (k + 1);
        leads &= leads - 1;
    }
    const unsigned within = limit >= 16 ? 0xFFFFu : (1u << limit) - 1;
    // A stray or missing continuation byte, or a sequence that runs past the
    // end of the run: the byte loop sorts it out.
    if ((highContinuation & within) != (expected & within) || (expected & ~within)) return {0, false};
    return {limit, false};
}
#else
TRun CopyableRun(const unsigned char* p) {
    const unsigned special = NotPlainBytes(p);
    return {special ? static_cast<std::size_t>(__builtin_ctz(special)) : 16, special == 0};
}
#endif

}  // namespace

void TLoadFilter::Append(std::string_view bytes, std::string& text) {
    if (bytes.empty()) return;
    if (StyleOpen) DetectStyle(bytes);
    if (Rules) {
        ConvertTable(bytes, text);
        return;
    }
    if (PendingLength == 0) {
        Convert(bytes, text, false);
        return;
    }
    // The previous piece ended inside a character: finish it first.
    std::string joined(Pending, PendingLength);
    joined.append(bytes);
    PendingLength = 0;
    Convert(joined, text, false);
}

void TLoadFilter::Finish(std::string& text) {
    if (PendingLength == 0) return;
    const std::string rest(Pending, PendingLength);
    PendingLength = 0;
    Convert(rest, text, true);  // cut short by the end of the file
}

// The filter proper. Plain runs of ASCII are copied 16 bytes at a time; the
// rest goes byte by byte, a well-formed UTF-8 sequence at once. Unless final,
// a sequence cut short by the end of bytes is kept for the next piece.
void TLoadFilter::Convert(std::string_view bytes, std::string& text, bool final) {
    const unsigned char* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    unsigned char previous = Previous;
    unsigned char bad = 0;
    char out[LoadBlockSize + 32];  // a pass of the loop adds at most 19
    std::size_t i = 0, j = 0;
    // A byte that is a character of its own. Branch-free: every byte is
    // stored, and the LF of a CR LF pair is then overwritten because the
    // position does not advance.
    auto single = [&](unsigned char c) {
        out[j] = Tables.Out[c];
        j += !(c == '\n' && previous == '\r');
        bad |= Tables.Bad[c];
        previous = c;
    };
    while (i < n) {
        if (j > LoadBlockSize) {
            text.append(out, j);
            j = 0;
        }
        // A window of 16 bytes: what needs only a copy is copied at once, the
        // rest of the window goes byte by byte. An LF right after a CR is
        // left to the byte loop, which drops it.
        const std::size_t stop = n - i >= 16 ? i + 16 : n;
        bool ascii = false;
        if (n - i >= 16 && !(previous == '\r' && in[i] == '\n')) {
            const TRun run = CopyableRun(in + i);
            if (run.Length) {
                std::memcpy(out + j, in + i, 16);  // the buffer has room; only the run counts
                i += run.Length;
                j += run.Length;
                previous = in[i - 1];
                if (i == stop) continue;
            }
            ascii = run.Ascii;
        }
        if (ascii) {
            for (; i < stop; ++i) single(in[i]);
            continue;
        }
        while (i < stop) {
            // Bytes that begin no sequence go the same way: the table turns them into "?".
            for (; i < stop && Utf8Leads[in[i]].Length < 2; ++i) single(in[i]);
            if (i == stop) break;
            bool partial = false;
            const int length = Utf8SequenceAt(in + i, n - i, final ? nullptr : &partial);
            if (partial) {
                PendingLength = n - i;
                std::memcpy(Pending, in + i, PendingLength);
                i = n;
                break;
            }
            if (length == 0 || NotText(in + i, length)) {
                // Not text, or a character the editor would take for a
                // control or a line break: one "?" for it.
                out[j++] = '?';
                bad |= length ? NotTextMark : NotEncodedMark;
                i += length ? static_cast<std::size_t>(length) : 1;
            } else {
                std::memcpy(out + j, in + i, static_cast<std::size_t>(length));
                j += static_cast<std::size_t>(length);
                i += static_cast<std::size_t>(length);
            }
            previous = in[i - 1];
        }
    }
    text.append(out, j);
    Previous = previous;
    Note(bad);
}

void TLoadFilter::Note(unsigned char bad) {
    if (bad) Replaced = true;
    if (bad & NotEncodedMark) NotEncoded = true;
    if (bad & ControlMark) Controls = true;
}

void TLoadFilter::DetectStyle(std::string_view bytes) {
    // The byte's line break, '\r', '\n' or none: in UTF-8 the byte itself, in
    // a single-byte encoding the character the table makes of it.
    auto breakOf = [&](std::size_t k) {
        const unsigned char c = static_cast<unsigned char>(bytes[k]);
        return Rules ? LineBreakOf(*Rules, c) : static_cast<char>(c);
    };
    if (BreakStyle == TLineBreakStyle::CR) {
        // The previous piece ended with the file's first CR.
        if (breakOf(0) == '\n') BreakStyle = TLineBreakStyle::CRLF;
        StyleOpen = false;
        return;
    }
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        const char c = breakOf(k);
        if (c == '\n') {
            BreakStyle = TLineBreakStyle::LF;
            StyleOpen = false;
            return;
        }
        if (c == '\r') {
            BreakStyle = TLineBreakStyle::CR;
            if (k + 1 < bytes.size()) {
                if (breakOf(k + 1) == '\n') BreakStyle = TLineBreakStyle::CRLF;
                StyleOpen = false;
            }
            return;
        }
    }
}

}  // namespace qb
