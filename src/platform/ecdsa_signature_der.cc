#include "platform/ecdsa_signature_der.h"

#include <algorithm>

#include "platform/ecdsa_p256.h"

namespace velmo {

namespace {

constexpr uint8_t kSequenceTag = 0x30;
constexpr uint8_t kIntegerTag = 0x02;
constexpr size_t kScalarBytes = kP256SignatureBytes / 2;
// Two INTEGERs of at most 33 bytes each (a leading zero keeps a value with
// its top bit set positive) fit a short-form length.
constexpr size_t kMaxShortLength = 127;

// Reads one short-form INTEGER at the front of `der` into the 32 bytes of
// `out` (right-aligned), and drops it from `der`.
bool read_scalar(std::span<const uint8_t>& der, std::span<uint8_t> out) {
  if (der.size() < 2 || der[0] != kIntegerTag || der[1] > kMaxShortLength ||
      der.size() - 2 < der[1]) {
    return false;
  }
  std::span<const uint8_t> value = der.subspan(2, der[1]);
  der = der.subspan(2 + value.size());
  if (value.empty() || (value[0] & 0x80) != 0) {
    return false;  // empty or negative
  }
  if (value[0] == 0) {
    // A leading zero is allowed only where the next byte would read as
    // negative without it.
    if (value.size() == 1 || (value[1] & 0x80) == 0) {
      return false;
    }
    value = value.subspan(1);
  }
  if (value.size() > kScalarBytes) {
    return false;
  }
  std::fill(out.begin(), out.end(), 0);
  std::copy(value.begin(), value.end(), out.end() - static_cast<ptrdiff_t>(value.size()));
  return std::any_of(out.begin(), out.end(), [](uint8_t byte) { return byte != 0; });
}

void append_integer(std::vector<uint8_t>& der, std::span<const uint8_t> scalar) {
  const auto first = std::find_if(scalar.begin(), scalar.end(), [](uint8_t b) { return b != 0; });
  std::vector<uint8_t> value(first, scalar.end());
  if (value.empty() || (value[0] & 0x80) != 0) {
    value.insert(value.begin(), 0);
  }
  der.push_back(kIntegerTag);
  der.push_back(static_cast<uint8_t>(value.size()));
  der.insert(der.end(), value.begin(), value.end());
}

}  // namespace

std::optional<std::vector<uint8_t>> p256_signature_from_der(std::span<const uint8_t> der) {
  if (der.size() < 2 || der[0] != kSequenceTag || der[1] > kMaxShortLength ||
      der.size() - 2 != der[1]) {
    return std::nullopt;
  }
  std::span<const uint8_t> body = der.subspan(2);
  std::vector<uint8_t> raw(kP256SignatureBytes);
  if (!read_scalar(body, std::span(raw).first(kScalarBytes)) ||
      !read_scalar(body, std::span(raw).last(kScalarBytes)) || !body.empty()) {
    return std::nullopt;
  }
  return raw;
}

std::vector<uint8_t> p256_signature_to_der(std::span<const uint8_t> raw) {
  if (raw.size() != kP256SignatureBytes) {
    return {};
  }
  std::vector<uint8_t> body;
  append_integer(body, raw.first(kScalarBytes));
  append_integer(body, raw.last(kScalarBytes));
  std::vector<uint8_t> der{kSequenceTag, static_cast<uint8_t>(body.size())};
  der.insert(der.end(), body.begin(), body.end());
  return der;
}

}  // namespace velmo
