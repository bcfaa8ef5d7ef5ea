#include "platform/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmo {
namespace {

struct Base64Case {
  const char* text;
  std::string bytes;
};

class Base64RoundTripTest : public testing::TestWithParam<Base64Case> {};

// RFC 4648's test vectors, and bytes that use "+" and "/".
TEST_P(Base64RoundTripTest, DecodesAndEncodesBothWays) {
  const Base64Case& c = GetParam();
  const std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
  EXPECT_EQ(encode_base64(bytes), c.text);
  const std::optional<std::vector<uint8_t>> decoded = decode_base64(c.text);
  ASSERT_TRUE(decoded.has_value()) << c.text;
  EXPECT_EQ(*decoded, bytes);
}

INSTANTIATE_TEST_SUITE_P(Rfc4648,
                         Base64RoundTripTest,
                         testing::Values(Base64Case{"", ""},
                                         Base64Case{"Zg==", "f"},
                                         Base64Case{"Zm8=", "fo"},
                                         Base64Case{"Zm9v", "foo"},
                                         Base64Case{"Zm9vYg==", "foob"},
                                         Base64Case{"Zm9vYmE=", "fooba"},
                                         Base64Case{"Zm9vYmFy", "foobar"},
                                         Base64Case{"+/8A", std::string("\xfb\xff\x00", 3)}));

class Base64RefusalTest : public testing::TestWithParam<const char*> {};

// Each byte string has one text: anything a lenient decoder would also
// take is refused.
TEST_P(Base64RefusalTest, Refuses) {
  EXPECT_FALSE(decode_base64(GetParam()).has_value()) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Texts,
                         Base64RefusalTest,
                         testing::Values("Zg",        // padding missing
                                         "Zg=",       // padding short
                                         "Zh==",      // unused bits set
                                         "Zm9=",      // unused bits set
                                         "Zm 9v",     // whitespace
                                         "Zm9v\n",    // line break
                                         "Zm-_",      // URL-safe alphabet
                                         "=Zm9",      // padding first
                                         "Zm=v",      // padding inside
                                         "Zg======",  // too much padding
                                         "===="));

}  // namespace
}  // namespace velmo
