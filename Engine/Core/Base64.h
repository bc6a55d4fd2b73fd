#pragma once
// Standard Base64 (RFC 4648 alphabet with padding). Decoding is strict: white space, a missing or
// misplaced "=", or any character outside the alphabet fails with FormatException.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Base64 {
std::vector<uint8_t> Decode(std::string_view text);
std::string Encode(const uint8_t* data, size_t size);
inline std::string Encode(const std::vector<uint8_t>& bytes) { return Encode(bytes.data(), bytes.size()); }
}  // namespace Engine::Base64
