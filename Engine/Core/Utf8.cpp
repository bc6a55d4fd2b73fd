/*
 * Converts between UTF-8 bytes and code points and builds counting, validation and trimming on
 * top. Decode is the base: the other readers call it in a loop until the offset reaches the end,
 * which works because it moves forward by at least one byte even on bad input. The ASCII case
 * helpers work on bytes and do not decode.
 */
#include "Engine/Core/Utf8.h"

namespace Engine::Utf8 {

// The offset must be less than the text's size, as the first byte is read unchecked. The lead byte
// gives the length and top bits, and each further byte adds six bits: E2 82 AC goes 0x2, 0x82,
// 0x20AC. On failure only the lead byte is consumed, so a cut-off E2 82 yields two U+FFFD.
char32_t Decode(std::string_view text, size_t& offset) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byte(offset);
    if (b0 < 0x80) {
        ++offset;
        return b0;
    }
    int length = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++offset;
        return 0xFFFD;
    }
    if (offset + length > text.size()) {
        ++offset;
        return 0xFFFD;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char b = byte(offset + i);
        if ((b & 0xC0) != 0x80) {
            ++offset;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // The minimum refuses overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must
    // reach. Surrogates and values past U+10FFFF are refused as well.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++offset;
        return 0xFFFD;
    }
    offset += length;
    return cp;
}

void Append(std::string& out, char32_t cp) {
    // Replacing values that UTF-8 cannot carry keeps the appended bytes valid. As an example of
    // the split below, U+00E9 becomes C3 A9.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Encode(char32_t cp) {
    std::string s;
    Append(s, cp);
    return s;
}

std::vector<char32_t> ToCodePoints(std::string_view text) {
    std::vector<char32_t> out;
    // A code point takes at least one byte, so the byte count is an upper bound.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) out.push_back(Decode(text, i));
    return out;
}

std::string FromCodePoints(const std::vector<char32_t>& cps) {
    std::string out;
    out.reserve(cps.size());
    for (char32_t cp : cps) Append(out, cp);
    return out;
}

size_t Utf16Length(std::string_view text) {
    size_t n = 0;
    // "a" followed by U+1F600 gives 1 + 2 = 3. A malformed byte counts as one unit, since it
    // decodes to U+FFFD.
    for (size_t i = 0; i < text.size();) n += Decode(text, i) > 0xFFFF ? 2 : 1;
    return n;
}

size_t CodePointCount(std::string_view text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++n) Decode(text, i);
    return n;
}

bool IsValid(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        size_t before = i;
        if (Decode(text, i) == 0xFFFD) {
            // A literal U+FFFD is three bytes; a decoding failure consumes one.
            if (i - before != 3) return false;
        }
    }
    return true;
}

bool IsWhiteSpace(char32_t c) {
    if (c >= 0x09 && c <= 0x0D) return true;
    switch (c) {
        case 0x20: case 0x85: case 0xA0: case 0x1680:
        case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

// Empty text gives true. Malformed bytes give false, because U+FFFD is not white space.
bool IsNullOrWhiteSpace(std::string_view text) {
    for (size_t i = 0; i < text.size();)
        if (!IsWhiteSpace(Decode(text, i))) return false;
    return true;
}

std::string TrimStart(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        // Decoding moves a scratch offset, so the first visible code point is not skipped.
        size_t next = i;
        if (!IsWhiteSpace(Decode(text, next))) break;
        i = next;
    }
    return std::string(text.substr(i));
}

std::string TrimEnd(std::string_view text) {
    // The scan runs forward because Decode only reads from a lead byte onwards. For "a b " the end
    // moves to 1, then 3, and the last space is cut; it stays 0 when the text is blank.
    size_t end = 0;  // end of the last non-space code point
    for (size_t i = 0; i < text.size();) {
        char32_t c = Decode(text, i);
        if (!IsWhiteSpace(c)) end = i;
    }
    return std::string(text.substr(0, end));
}

std::string Trim(std::string_view text) { return TrimEnd(TrimStart(text)); }

std::string ToLowerAscii(std::string_view text) {
    std::string out(text);
    // Bytes of multi-byte sequences are 0x80 or above, outside A to Z, so they pass unchanged.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    return ToLowerAscii(a) == ToLowerAscii(b);
}

bool EndsWithIgnoreCaseAscii(std::string_view text, std::string_view suffix) {
    // The size test must come first, or the unsigned subtraction would wrap.
    return text.size() >= suffix.size() && EqualsIgnoreCaseAscii(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace Engine::Utf8
