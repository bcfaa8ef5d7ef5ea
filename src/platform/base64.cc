/*
 * Converts between bytes and standard padded base64. Decoding drops the trailing '=' signs, turns
 * each character into six bits and emits a byte whenever eight have gathered; encoding packs each
 * three bytes into 24 bits and writes four characters, padding a short last group.
 */
#include "platform/base64.h"

namespace velmo {

namespace {

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of one character; -1 for anything outside the alphabet.
int sextet(char c) {
  if (c >= 'A' && c <= 'Z') {
    return c - 'A';
  }
  if (c >= 'a' && c <= 'z') {
    return c - 'a' + 26;
  }
  if (c >= '0' && c <= '9') {
    return c - '0' + 52;
  }
  if (c == '+') {
    return 62;
  }
  if (c == '/') {
    return 63;
  }
  return -1;
}

}  // namespace

std::optional<std::vector<uint8_t>> decode_base64(std::string_view text) {
  if (text.size() % 4 != 0) {
    return std::nullopt;
  }
  size_t padding = 0;
  // '==' is tested first because a text ending in '==' also ends in '='; an '=' anywhere else
  // stays in data and fails sextet.
  if (text.ends_with("==")) {
    padding = 2;
  } else if (text.ends_with("=")) {
    padding = 1;
  }
  const std::string_view data = text.substr(0, text.size() - padding);
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  uint32_t bits = 0;
  int bit_count = 0;
  for (const char c : data) {
    const int value = sextet(c);
    if (value < 0) {
      return std::nullopt;
    }
    bits = (bits << 6) | static_cast<uint32_t>(value);
    bit_count += 6;
    // For 'TQ==': T (19) and Q (16) make 12 bits, 1232; one byte 1232 >> 4 = 0x4D is pushed and
    // the low 4 bits, 0, are kept.
    if (bit_count >= 8) {
      bit_count -= 8;
      bytes.push_back(static_cast<uint8_t>(bits >> bit_count));
      bits &= (1u << bit_count) - 1;
    }
  }
  // Bits left over past the last byte must be zero, or two texts would
  // decode alike.
  if (bits != 0) {
    return std::nullopt;
  }
  return bytes;
}

std::string encode_base64(std::span<const uint8_t> bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t group =
        (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    text += kBase64Alphabet[group >> 18];
    text += kBase64Alphabet[(group >> 12) & 63];
    text += kBase64Alphabet[(group >> 6) & 63];
    text += kBase64Alphabet[group & 63];
  }
  const size_t rest = bytes.size() - i;
  if (rest == 0) {
    return text;
  }
  // A single leftover byte yields two characters and '=='; two leftover bytes yield three
  // characters and one '='.
  const uint32_t group = (uint32_t{bytes[i]} << 16) | (rest == 2 ? uint32_t{bytes[i + 1]} << 8 : 0);
  text += kBase64Alphabet[group >> 18];
  text += kBase64Alphabet[(group >> 12) & 63];
  text += rest == 2 ? kBase64Alphabet[(group >> 6) & 63] : '=';
  text += '=';
  return text;
}

}  // namespace velmo
