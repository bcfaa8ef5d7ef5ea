/*
 * Formats HRESULT codes as text for failure messages.
 */
#include "platform/hresult_text.h"

namespace velmo {

std::string hresult_hex(uint32_t hresult) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "0x";
  // Shifts from 28 down to 0 take the eight nibbles from the top, so leading zeros stay: 5 gives
  // 0x00000005.
  for (int shift = 28; shift >= 0; shift -= 4) {
    text.push_back(kDigits[(hresult >> shift) & 0xF]);
  }
  return text;
}

std::string hresult_failure(std::string_view phrase, uint32_t hresult) {
  return std::string(phrase) + "，错误码 " + hresult_hex(hresult) + "。";
}

}  // namespace velmo
