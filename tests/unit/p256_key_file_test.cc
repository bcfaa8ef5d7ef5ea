// The PEM key files of policy signing keys: what velmo-pack writes reads
// back, the forms the openssl command line writes are read, and every
// other file is refused with a message that says why.
#include "velmo-pack/p256_key_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base64.h"
#include "platform/ecdsa_p256.h"

namespace velmo::pack {
namespace {

// tests/network/policy-keys/test-current.pem as `openssl ecparam -genkey`
// wrote it, with its EC PARAMETERS block, and its public point.
constexpr char kOpensslSec1[] =
    "-----BEGIN EC PARAMETERS-----\n"
    "BggqhkjOPQMBBw==\n"
    "-----END EC PARAMETERS-----\n"
    "-----BEGIN EC PRIVATE KEY-----\n"
    "MHcCAQEEIPqC1Za9aSYkDq/sLtF494YMSFexyUL78szuJyb3mmyZoAoGCCqGSM49\n"
    "AwEHoUQDQgAEEPqbBnpwfIl9gfpwFf2fsPv04KNNjBHFhRutSYYl+B8/xBa3fMWU\n"
    "DYDXhVoamE1AZ+OLdiQyg8LJnUIRKF5ipA==\n"
    "-----END EC PRIVATE KEY-----\n";
constexpr char kTestCurrentPublicKey[] =
    "BBD6mwZ6cHyJfYH6cBX9n7D79OCjTYwRxYUbrUmGJfgfP8QWt3zFlA2A14VaGphNQGfji3YkMoPCyZ1CESheYqQ=";
// The same key after `openssl pkcs8 -topk8 -nocrypt`.
constexpr char kOpensslPkcs8[] =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg+oLVlr1pJiQOr+wu\n"
    "0Xj3hgxIV7HJQvvyzO4nJveabJmhRANCAAQQ+psGenB8iX2B+nAV/Z+w+/Tgo02M\n"
    "EcWFG61JhiX4Hz/EFrd8xZQNgNeFWhqYTUBn44t2JDKDwsmdQhEoXmKk\n"
    "-----END PRIVATE KEY-----\n";

std::string with_crlf(std::string text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') {
      out += '\r';
    }
    out += c;
  }
  return out;
}

TEST(P256KeyFileTest, ReadsTheFormsOpensslWrites) {
  for (const std::string& text :
       {std::string(kOpensslSec1), std::string(kOpensslPkcs8), with_crlf(kOpensslSec1)}) {
    const Result<P256KeyPair> key = parse_p256_key_pem(text);
    ASSERT_TRUE(key) << key.error();
    EXPECT_EQ(encode_base64(key->public_key), kTestCurrentPublicKey);
    EXPECT_EQ(key->private_key.size(), kP256PrivateKeyBytes);
  }
  EXPECT_EQ(parse_p256_key_pem(kOpensslSec1)->private_key,
            parse_p256_key_pem(kOpensslPkcs8)->private_key);
}

TEST(P256KeyFileTest, WritesTheKeyBlockOpensslWrites) {
  const P256KeyPair key = *parse_p256_key_pem(kOpensslSec1);
  // The same bytes as openssl's, without the parameters block (-noout).
  const std::string sec1(kOpensslSec1);
  EXPECT_EQ(p256_key_pem(key), sec1.substr(sec1.find("-----BEGIN EC PRIVATE KEY")));
}

TEST(P256KeyFileTest, GeneratedKeysReadBackAndSign) {
  const Result<P256KeyPair> key = generate_p256_key();
  ASSERT_TRUE(key) << key.error();
  const Result<P256KeyPair> read = parse_p256_key_pem(p256_key_pem(*key));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->private_key, key->private_key);
  EXPECT_EQ(read->public_key, key->public_key);
  EXPECT_EQ(policy_key_entry("vendor-1", *key), "vendor-1=" + encode_base64(key->public_key));
}

struct KeyFileRefusalCase {
  const char* name;
  std::string text;
  std::string message_part;
};

class P256KeyFileRefusalTest : public testing::TestWithParam<KeyFileRefusalCase> {};

TEST_P(P256KeyFileRefusalTest, SaysWhy) {
  const KeyFileRefusalCase& c = GetParam();
  const Result<P256KeyPair> key = parse_p256_key_pem(c.text);
  ASSERT_FALSE(key);
  EXPECT_NE(key.error().find(c.message_part), std::string::npos) << key.error();
}

std::string pem_replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    P256KeyFileRefusalTest,
    testing::Values(
        KeyFileRefusalCase{"Empty", "", "no PEM private key"},
        KeyFileRefusalCase{"PublicKeyOnly",
                           "-----BEGIN PUBLIC KEY-----\n"
                           "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEEPqbBnpwfIl9gfpwFf2fsPv04KNN\n"
                           "jBHFhRutSYYl+B8/xBa3fMWUDYDXhVoamE1AZ+OLdiQyg8LJnUIRKF5ipA==\n"
                           "-----END PUBLIC KEY-----\n",
                           "no PEM private key"},
        KeyFileRefusalCase{"NoEndLine",
                           pem_replaced(kOpensslSec1, "-----END EC PRIVATE KEY-----\n", ""),
                           "no end line"},
        KeyFileRefusalCase{"BadBase64", pem_replaced(kOpensslSec1, "DYDXhVoa", "DYDX*Voa"),
                           "not valid base64"},
        KeyFileRefusalCase{"TruncatedDer",
                           pem_replaced(kOpensslSec1, "DYDXhVoamE1AZ+OLdiQyg8LJnUIRKF5ipA==\n", ""),
                           "damaged"},
        // openssl pkcs8 -topk8 -v2 aes-128-cbc
        KeyFileRefusalCase{"EncryptedPkcs8",
                           "-----BEGIN ENCRYPTED PRIVATE KEY-----\n"
                           "MIHsMFcGCSqGSIb3DQEFDTBKMCkGCSqGSIb3DQEFDDAcBAgcUXMi7MySmwICCAAw\n"
                           "-----END ENCRYPTED PRIVATE KEY-----\n",
                           "encrypted"},
        // openssl ec -aes128
        KeyFileRefusalCase{"EncryptedSec1",
                           "-----BEGIN EC PRIVATE KEY-----\n"
                           "Proc-Type: 4,ENCRYPTED\n"
                           "DEK-Info: AES-128-CBC,32ACAF61B212A62BF0BF8A9A9940C2E3\n"
                           "\n"
                           "MHcCAQEEIPqC1Za9aSYkDq/sLtF494YMSFexyUL78szuJyb3mmyZoAoGCCqGSM49\n"
                           "-----END EC PRIVATE KEY-----\n",
                           "encrypted"},
        // openssl ec -no_public
        KeyFileRefusalCase{"WithoutPublicKey",
                           "-----BEGIN EC PRIVATE KEY-----\n"
                           "MDECAQEEIPqC1Za9aSYkDq/sLtF494YMSFexyUL78szuJyb3mmyZoAoGCCqGSM49\n"
                           "AwEH\n"
                           "-----END EC PRIVATE KEY-----\n",
                           "does not carry its public key"},
        // openssl ecparam -genkey -name secp384r1 -noout
        KeyFileRefusalCase{"AnotherCurve",
                           "-----BEGIN EC PRIVATE KEY-----\n"
                           "MIGkAgEBBDAFjqAgE6GKpZSBn8PFzdbwASitjLmJMdPxheAmezXvGPzPEIaZ4twC\n"
                           "GCrygq/2kJKgBwYFK4EEACKhZANiAASrAdhPfQhW9ARK0/GA3+W8CkMGmh2oRxxB\n"
                           "YbLBMzazoLeY8w53VXkFGjAjtDzZj2o0e8Oo4AMlUerYVXRuclVEsereNE5xEazs\n"
                           "T7w9LqIOuLSO630ilSQXVpi//mRkQdo=\n"
                           "-----END EC PRIVATE KEY-----\n",
                           "not a 32-byte P-256 scalar"},
        // openssl genpkey -algorithm ed25519
        KeyFileRefusalCase{"AnotherAlgorithm",
                           "-----BEGIN PRIVATE KEY-----\n"
                           "MC4CAQAwBQYDK2VwBCIEIDm1nG+1/YdkwAzuOSpsvATycDOvomT7/o16WyCd3BLL\n"
                           "-----END PRIVATE KEY-----\n",
                           "another algorithm"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmo::pack
