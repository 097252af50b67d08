/*
 * Gives replacement text the case pattern of the occurrence it replaces. FormOf sorts the
 * occurrence into a form by counting upper and lower case letters under a C.UTF-8 locale that is
 * made once. InCaseOf then walks the added text, raising or lowering each decoded character and
 * encoding it again with AppendUtf8. Raw bytes, which DecodeUtf8 reports at RawByteBase or above,
 * are copied through unchanged. Without the locale, or for form Other, the added text comes back
 * as given.
 */
#include "transform/casing.h"

#include "platform/utf8.h"

#include <cstdint>
#include <locale.h>
#include <wctype.h>

namespace qb {

namespace {

// The C library's tables for all of Unicode, whatever the user's locale.
locale_t UnicodeLocale() {
    // Made once; if newlocale fails this stays null for every later call, and InCaseOf then leaves
    // text as given.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    return locale;
}

enum class TForm { Other, Lower, Upper, Capitalised };

// Encodes c as one to four bytes chosen by range; e.g. 0xE9 is below 0x800, so it gives 0xC3
// (0xC0|3) then 0xA9 (0x80|0x29).
void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Only letters count: "Café" (1 upper of 4, first upper) is Capitalised, "A" alone is Capitalised
// too, and "iPhone" is Other.
TForm FormOf(std::string_view text, locale_t locale) {
    std::size_t letters = 0, lower = 0, upper = 0;
    bool firstUpper = false;
    while (!text.empty()) {
        const TUtf8Char c = DecodeUtf8(text);
        text.remove_prefix(static_cast<std::size_t>(c.Length));
        if (c.Value >= RawByteBase) continue;
        const bool isUpper = iswupper_l(static_cast<wint_t>(c.Value), locale);
        const bool isLower = iswlower_l(static_cast<wint_t>(c.Value), locale);
        if (!isUpper && !isLower) continue;
        if (letters++ == 0) firstUpper = isUpper;
        (isUpper ? upper : lower)++;
    }
    if (letters == 0) return TForm::Other;
    if (upper == 0) return TForm::Lower;
    // One capital letter alone reads as a capitalised word, not a shouted one.
    if (lower == 0 && letters > 1) return TForm::Upper;
    if (firstUpper && upper == 1) return TForm::Capitalised;
    return TForm::Other;
}

}  // namespace

std::string InCaseOf(std::string_view occurrence, std::string_view added) {
    const locale_t locale = UnicodeLocale();
    if (!locale) return std::string(added);
    const TForm form = FormOf(occurrence, locale);
    if (form == TForm::Other) return std::string(added);
    std::string out;
    out.reserve(added.size());
    bool firstLetter = true;
    while (!added.empty()) {
        const TUtf8Char c = DecodeUtf8(added);
        std::uint32_t value = c.Value;
        // A byte that did not decode is copied as it stood, so it is never changed or re-encoded.
        if (value >= RawByteBase) {
            out.append(added.substr(0, static_cast<std::size_t>(c.Length)));
        } else {
            const auto w = static_cast<wint_t>(value);
            const bool letter = iswupper_l(w, locale) || iswlower_l(w, locale);
            // Capitalised: the first letter raised, the rest as given.
            if (form == TForm::Upper || (form == TForm::Capitalised && letter && firstLetter))
                value = static_cast<std::uint32_t>(towupper_l(w, locale));
            else if (form == TForm::Lower)
                value = static_cast<std::uint32_t>(towlower_l(w, locale));
            // Only a letter clears firstLetter, so leading digits keep the capital for later:
            // under Capitalised, "1st" becomes "1St".
            if (letter) firstLetter = false;
            AppendUtf8(out, value);
        }
        added.remove_prefix(static_cast<std::size_t>(c.Length));
    }
    return out;
}

}  // namespace qb
