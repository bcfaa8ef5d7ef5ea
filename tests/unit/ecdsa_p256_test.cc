// ECDSA P-256 verification against a signature made by the openssl command
// line, and signing with new keys, natively (libcrypto) and under Wine
// (BCrypt).
#include "platform/ecdsa_p256.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace velmo {
namespace {

// Parses two hex digits at a time with base-16 std::stoi. A trailing odd digit is dropped, so
// "abc" gives the single byte 0xab.
std::vector<uint8_t> bytes_of_hex(std::string_view hex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

// openssl ecparam -genkey -name prime256v1; the public point of that key;
// openssl dgst -sha256 -sign over kMessage, its DER r and s written out.
const std::vector<uint8_t> kPublicKey = bytes_of_hex(
    "0437247918588740ae7872526240517eb152ac8f7fc0e7b1711681700eb8e8895a"
    "5343dba10aa31e3c17e04b4ffe7f8c8a4c24407b3e05b27a25d597c44c769a9b");
// The signed bytes, newlines included. The OtherMessage case changes only the serial digit, so a
// one-character change must be refused.
constexpr std::string_view kMessage = "VelmoQen bootstrap policy signature 1\nserial=1\n";
// The raw form verify_p256_signature takes: 64 bytes, r's 32 bytes followed by s's 32. They are
// the same integers as inside kDerSignature, with s's DER leading zero byte removed.
const std::vector<uint8_t> kSignature = bytes_of_hex(
    "55dea2863ac6af72e944ef4452a6c327e1b5dfa53e193a8d142cf81d87c422a4"
    "e607dc7b0fd08e7aaa93576bac9af7e763685d425233c01d7000b43bcae8d60d");
// The same signature as openssl wrote it: DER, not r‖s.
const std::vector<uint8_t> kDerSignature = bytes_of_hex(
    "3045022055dea2863ac6af72e944ef4452a6c327e1b5dfa53e193a8d142cf81d87c422a4022100e607dc7b0fd08e7a"
    "aa93576bac9af7e763685d425233c01d7000b43bcae8d60d");

// Known answer: an uncompressed 65-byte point, the message bytes and a raw r‖s signature must
// verify.
TEST(EcdsaP256Test, AcceptsTheSignatureOpensslMade) {
  EXPECT_TRUE(verify_p256_signature(kPublicKey, kMessage, kSignature));
}

// name becomes the test's suffix through the instantiation's name generator. It must be unique and
// use only letters, digits and underscores.
struct SignatureRefusalCase {
  const char* name;
  std::vector<uint8_t> key;
  std::string message;
  std::vector<uint8_t> signature;
};

// Takes the vector by value, so the shared constant stays unchanged, and flips the lowest bit of
// one byte. at must be within range, since operator[] does no bounds check.
std::vector<uint8_t> flipped_at(std::vector<uint8_t> bytes, size_t at) {
  bytes[at] ^= 0x01;
  return bytes;
}

class EcdsaP256RefusalTest : public testing::TestWithParam<SignatureRefusalCase> {};

TEST_P(EcdsaP256RefusalTest, Refuses) {
  const SignatureRefusalCase& c = GetParam();
  EXPECT_FALSE(verify_p256_signature(c.key, c.message, c.signature));
}

// Byte 5 lies in r (bytes 0..31), and 63 is the last byte of s. Truncated leaves 63 bytes. AllZero
// makes r and s zero. Key byte 64 is the last byte of y, after the 0x04 prefix and 32 bytes of x.
// CompressedPrefix keeps all 64 coordinate bytes behind a 0x02. KeyWithoutPrefix is 64 bytes long,
// and NoKey is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    EcdsaP256RefusalTest,
    testing::Values(
        SignatureRefusalCase{"OtherMessage", kPublicKey,
                             "VelmoQen bootstrap policy signature 1\nserial=2\n", kSignature},
        SignatureRefusalCase{"FlippedInR", kPublicKey, std::string(kMessage),
                             flipped_at(kSignature, 5)},
        SignatureRefusalCase{"FlippedInS", kPublicKey, std::string(kMessage),
                             flipped_at(kSignature, 63)},
        SignatureRefusalCase{"DerWhereRawIsExpected", kPublicKey, std::string(kMessage),
                             kDerSignature},
        SignatureRefusalCase{"Truncated", kPublicKey, std::string(kMessage),
                             std::vector<uint8_t>(kSignature.begin(), kSignature.end() - 1)},
        SignatureRefusalCase{"AllZero", kPublicKey, std::string(kMessage),
                             std::vector<uint8_t>(64, 0)},
        SignatureRefusalCase{"PointOffTheCurve", flipped_at(kPublicKey, 64), std::string(kMessage),
                             kSignature},
        SignatureRefusalCase{"CompressedPrefix",
                             [] {
                               // Copies the key so that only the prefix byte differs from the
                               // valid key.
                               std::vector<uint8_t> key = kPublicKey;
                               key[0] = 0x02;
                               return key;
                             }(),
                             std::string(kMessage), kSignature},
        SignatureRefusalCase{"KeyWithoutPrefix",
                             std::vector<uint8_t>(kPublicKey.begin() + 1, kPublicKey.end()),
                             std::string(kMessage), kSignature},
        SignatureRefusalCase{"NoKey", {}, std::string(kMessage), kSignature}),
    [](const auto& info) { return std::string(info.param.name); });

// Round trip: generate a key, check its sizes and the 0x04 uncompressed prefix, sign, and verify.
// The same signature must then fail for another message and for the fixed openssl key.
TEST(EcdsaP256SigningTest, SignaturesOfANewKeyVerify) {
  const Result<P256KeyPair> key = generate_p256_key();
  ASSERT_TRUE(key) << key.error();
  ASSERT_EQ(key->private_key.size(), kP256PrivateKeyBytes);
  ASSERT_EQ(key->public_key.size(), kP256PublicKeyBytes);
  EXPECT_EQ(key->public_key[0], 0x04);
  // The signature comes back as raw r‖s of kP256SignatureBytes, the layout verify_p256_signature
  // takes.
  const Result<std::vector<uint8_t>> signature = sign_p256(*key, kMessage);
  ASSERT_TRUE(signature) << signature.error();
  EXPECT_EQ(signature->size(), kP256SignatureBytes);
  EXPECT_TRUE(verify_p256_signature(key->public_key, kMessage, *signature));
  EXPECT_FALSE(verify_p256_signature(key->public_key, "another message", *signature));
  EXPECT_FALSE(verify_p256_signature(kPublicKey, kMessage, *signature));
}

// Two calls must give different private and public halves, so generation is not deterministic.
TEST(EcdsaP256SigningTest, NewKeysDiffer) {
  const Result<P256KeyPair> first = generate_p256_key();
  const Result<P256KeyPair> second = generate_p256_key();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->private_key, second->private_key);
  EXPECT_NE(first->public_key, second->public_key);
}

TEST(EcdsaP256SigningTest, RefusesHalvesThatDoNotBelongTogether) {
  Result<P256KeyPair> key = generate_p256_key();
  ASSERT_TRUE(key) << key.error();
  // Another key's public point: signing works, but nothing verifies.
  P256KeyPair mixed{key->private_key, kPublicKey};
  // sign_p256 refuses the mismatched pair outright with this exact text, so any change to the
  // message breaks the test.
  const Result<std::vector<uint8_t>> signature = sign_p256(mixed, kMessage);
  ASSERT_FALSE(signature);
  EXPECT_EQ(signature.error(), "the key's public half does not belong to its private half");

  // A 31-byte private key, one byte short of a P-256 scalar, must also be refused.
  P256KeyPair short_key{std::vector<uint8_t>(31, 1), key->public_key};
  EXPECT_FALSE(sign_p256(short_key, kMessage));
}

}  // namespace
}  // namespace velmo
