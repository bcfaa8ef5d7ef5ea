#ifndef VELMO_PLATFORM_BASE64_H_
#define VELMO_PLATFORM_BASE64_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// Standard base64 (RFC 4648 section 4, "+" and "/", "=" padding): the
// form keys and signatures travel in. Decoding is strict, so each byte
// string has exactly one text: padding is required, no whitespace or other
// character is skipped, and the unused bits of the last character must be
// zero. Nothing when the text is not such base64.
std::optional<std::vector<uint8_t>> decode_base64(std::string_view text);

std::string encode_base64(std::span<const uint8_t> bytes);

}  // namespace velmo

#endif  // VELMO_PLATFORM_BASE64_H_
