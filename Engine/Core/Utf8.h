#pragma once
// UTF-8 text helpers. Strings are UTF-8 throughout; lengths the player sees as "characters" follow
// UTF-16 code units where the wire counts that way.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Utf8 {

// Decodes one code point at offset; advances offset. Malformed bytes decode as U+FFFD one byte at a time.
char32_t Decode(std::string_view text, size_t& offset);
void Append(std::string& out, char32_t codePoint);
std::string Encode(char32_t codePoint);
std::vector<char32_t> ToCodePoints(std::string_view text);
std::string FromCodePoints(const std::vector<char32_t>& codePoints);

// Number of UTF-16 code units the text takes (code points above U+FFFF count two).
size_t Utf16Length(std::string_view text);
size_t CodePointCount(std::string_view text);
bool IsValid(std::string_view text);

// Unicode white space: the separators Zs, Zl, Zp and U+0009..U+000D, U+0085.
bool IsWhiteSpace(char32_t codePoint);
bool IsNullOrWhiteSpace(std::string_view text);
std::string Trim(std::string_view text);
std::string TrimStart(std::string_view text);
std::string TrimEnd(std::string_view text);

std::string ToLowerAscii(std::string_view text);
bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b);
bool EndsWithIgnoreCaseAscii(std::string_view text, std::string_view suffix);

}  // namespace Engine::Utf8
