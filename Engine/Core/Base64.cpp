/*
 * Converts between bytes and Base64 text by packing three bytes, or four 6-bit digits, into one
 * 24-bit integer and slicing it the other way. Decode turns characters back into digits through
 * Value, while Encode indexes the alphabet table, so the two mappings must agree.
 */
#include "Engine/Core/Base64.h"

#include "Engine/Core/Exceptions.h"

namespace Engine::Base64 {
namespace {
constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

std::vector<uint8_t> Decode(std::string_view text) {
    if (text.size() % 4 != 0) throw FormatException("The input is not a valid Base64 string.");
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + k];
            // Padding counts only in the third or fourth place of the last group; elsewhere "="
            // reaches Value, which gives -1, or meets the padding check below, and throws.
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++padding;
                continue;
            }
            if (padding > 0) throw FormatException("The input is not a valid Base64 string.");
            v[k] = Value(c);
            if (v[k] < 0) throw FormatException("The input is not a valid Base64 string.");
        }
        // "TWE=" gives digits 19, 22, 4, 0 and the triple 0x4D6100; with one padding character
        // only 0x4D and 0x61 are written, "Ma".
        const uint32_t triple = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
        out.push_back(static_cast<uint8_t>(triple >> 16));
        if (padding < 2) out.push_back(static_cast<uint8_t>(triple >> 8));
        if (padding < 1) out.push_back(static_cast<uint8_t>(triple));
    }
    return out;
}

std::string Encode(const uint8_t* data, size_t size) {
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        // Bytes missing from the last group stay zero bits here, and "=" replaces the digits that
        // would hold nothing else.
        uint32_t triple = uint32_t(data[i]) << 16;
        if (i + 1 < size) triple |= uint32_t(data[i + 1]) << 8;
        if (i + 2 < size) triple |= data[i + 2];
        out += alphabet[(triple >> 18) & 63];
        out += alphabet[(triple >> 12) & 63];
        out += i + 1 < size ? alphabet[(triple >> 6) & 63] : '=';
        out += i + 2 < size ? alphabet[triple & 63] : '=';
    }
    return out;
}

}  // namespace Engine::Base64
