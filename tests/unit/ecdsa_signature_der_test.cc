// DER ECDSA signatures to r‖s and back: the one strict encoding of each
// signature is accepted, every other byte string refused.
#include "platform/ecdsa_signature_der.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmo {
namespace {

// der_filled and der_joined let the cases assemble DER byte by byte from literal headers and runs
// of one value.
std::vector<uint8_t> der_filled(size_t count, uint8_t byte) {
  return std::vector<uint8_t>(count, byte);
}

// Concatenates the parts in the order given.
std::vector<uint8_t> der_joined(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// r‖s with r = 0x7f7f.. (no leading zero needed) and s = 0x80.. (needs one).
const std::vector<uint8_t> kSampleRaw = der_joined({der_filled(32, 0x7f), der_filled(32, 0x80)});
// 0x30 opens a SEQUENCE of length 0x45 = 69, made up of 2 + 32 for r and 3 + 32 for s. r starts
// with 0x7f, whose high bit is clear, so its INTEGER holds 0x20 bytes. s starts with 0x80, which
// would read as negative, so a 0x00 is prepended and its length becomes 0x21.
const std::vector<uint8_t> kSampleDer = der_joined(
    {{0x30, 0x45, 0x02, 0x20}, der_filled(32, 0x7f), {0x02, 0x21, 0x00}, der_filled(32, 0x80)});

// The sample must convert in both directions, byte for byte.
TEST(EcdsaSignatureDerTest, ConvertsBothWays) {
  EXPECT_EQ(p256_signature_to_der(kSampleRaw), kSampleDer);
  EXPECT_EQ(p256_signature_from_der(kSampleDer), kSampleRaw);
}

// r = 1 encodes as 02 01 01, and s (bytes 62..63 = 01 00) as 02 02 01 00. Together that is 3 + 4 =
// 7 bytes, hence 30 07.
TEST(EcdsaSignatureDerTest, ShortValuesAreRightAligned) {
  // r = 1, s = 0x0100: DER drops the leading zero bytes r‖s keeps.
  std::vector<uint8_t> raw(64, 0);
  raw[31] = 0x01;
  raw[62] = 0x01;
  const std::vector<uint8_t> der{0x30, 0x07, 0x02, 0x01, 0x01, 0x02, 0x02, 0x01, 0x00};
  EXPECT_EQ(p256_signature_to_der(raw), der);
  EXPECT_EQ(p256_signature_from_der(der), raw);
}

// A raw input that is not 64 bytes gives an empty vector rather than an error.
TEST(EcdsaSignatureDerTest, RawOfAnotherLengthHasNoDer) {
  EXPECT_TRUE(p256_signature_to_der(der_filled(63, 1)).empty());
}

struct DerRefusalCase {
  const char* name;
  std::vector<uint8_t> der;
};

class EcdsaSignatureDerRefusalTest : public testing::TestWithParam<DerRefusalCase> {};

// Each case must make p256_signature_from_der test false.
TEST_P(EcdsaSignatureDerRefusalTest, Refuses) {
  EXPECT_FALSE(p256_signature_from_der(GetParam().der));
}

// Returns a copy with one byte replaced; at must be within range.
std::vector<uint8_t> der_with(std::vector<uint8_t> bytes, size_t at, uint8_t value) {
  bytes[at] = value;
  return bytes;
}

// 0x31 is the SET tag instead of SEQUENCE, and a length of 0x46 claims one byte more than is
// present. 0x81 0x45 writes the same length in long form, and 0x04 is the OCTET STRING tag, not
// INTEGER. NegativeR starts r with 0x80 and no zero byte. NeedlessLeadingZero puts a zero before
// 0x7f. ValueOf33Bytes holds 33 bytes without a required zero. ZeroR, EmptyInteger, and the one-
// and three-integer cases each break the shape of two positive integers.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    EcdsaSignatureDerRefusalTest,
    testing::Values(
        DerRefusalCase{"Empty", {}},
        DerRefusalCase{"RawWhereDerIsExpected", kSampleRaw},
        DerRefusalCase{"NotASequence", der_with(kSampleDer, 0, 0x31)},
        DerRefusalCase{"SequenceLongerThanTheBytes", der_with(kSampleDer, 1, 0x46)},
        DerRefusalCase{"TrailingByte", der_joined({kSampleDer, {0x00}})},
        DerRefusalCase{"LongFormLength", der_joined({{0x30, 0x81, 0x45},
                                                     std::vector<uint8_t>(kSampleDer.begin() + 2,
                                                                          kSampleDer.end())})},
        DerRefusalCase{"NotAnInteger", der_with(kSampleDer, 2, 0x04)},
        DerRefusalCase{"NegativeR", der_joined({{0x30, 0x45, 0x02, 0x20},
                                                der_filled(32, 0x80),
                                                {0x02, 0x21, 0x00},
                                                der_filled(32, 0x80)})},
        DerRefusalCase{"NeedlessLeadingZero", der_joined({{0x30, 0x46, 0x02, 0x21, 0x00},
                                                          der_filled(32, 0x7f),
                                                          {0x02, 0x21, 0x00},
                                                          der_filled(32, 0x80)})},
        DerRefusalCase{"ValueOf33Bytes", der_joined({{0x30, 0x46, 0x02, 0x21},
                                                     der_filled(33, 0x7f),
                                                     {0x02, 0x21, 0x00},
                                                     der_filled(32, 0x80)})},
        DerRefusalCase{"ZeroR", {0x30, 0x06, 0x02, 0x01, 0x00, 0x02, 0x01, 0x01}},
        DerRefusalCase{"EmptyInteger", {0x30, 0x05, 0x02, 0x00, 0x02, 0x01, 0x01}},
        DerRefusalCase{"OneInteger", {0x30, 0x03, 0x02, 0x01, 0x01}},
        DerRefusalCase{"ThreeIntegers",
                       {0x30, 0x09, 0x02, 0x01, 0x01, 0x02, 0x01, 0x01, 0x02, 0x01, 0x01}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmo
