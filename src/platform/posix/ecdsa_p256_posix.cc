#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <memory>

#include "platform/ecdsa_p256.h"

namespace velmo {

namespace {

struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyContextDeleter {
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
struct MdContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct SignatureDeleter {
  void operator()(ECDSA_SIG* signature) const { ECDSA_SIG_free(signature); }
};
struct BignumDeleter {
  void operator()(BIGNUM* number) const { BN_free(number); }
};

using UniquePkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

// The key from its uncompressed point; OpenSSL checks that the point lies
// on the curve.
UniquePkey p256_public_key(std::span<const uint8_t> point) {
  std::unique_ptr<EVP_PKEY_CTX, PkeyContextDeleter> context(
      EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  if (!context || EVP_PKEY_fromdata_init(context.get()) != 1) {
    return nullptr;
  }
  char group[] = "prime256v1";
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group, 0),
      OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, const_cast<uint8_t*>(point.data()),
                                        point.size()),
      OSSL_PARAM_construct_end(),
  };
  EVP_PKEY* key = nullptr;
  if (EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY,
                        const_cast<OSSL_PARAM*>(params)) != 1) {
    return nullptr;
  }
  return UniquePkey(key);
}

// r‖s as the DER SEQUENCE libcrypto verifies; empty when it cannot be made.
std::basic_string<unsigned char> der_signature(std::span<const uint8_t> raw) {
  std::unique_ptr<ECDSA_SIG, SignatureDeleter> signature(ECDSA_SIG_new());
  std::unique_ptr<BIGNUM, BignumDeleter> r(BN_bin2bn(raw.data(), 32, nullptr));
  std::unique_ptr<BIGNUM, BignumDeleter> s(BN_bin2bn(raw.data() + 32, 32, nullptr));
  if (!signature || !r || !s || ECDSA_SIG_set0(signature.get(), r.get(), s.get()) != 1) {
    return {};
  }
  // The signature owns r and s now.
  (void)r.release();
  (void)s.release();
  unsigned char* der = nullptr;
  const int length = i2d_ECDSA_SIG(signature.get(), &der);
  if (length <= 0) {
    return {};
  }
  std::basic_string<unsigned char> bytes(der, static_cast<size_t>(length));
  OPENSSL_free(der);
  return bytes;
}

}  // namespace

bool verify_p256_signature(std::span<const uint8_t> public_key,
                           std::string_view message,
                           std::span<const uint8_t> signature) {
  if (public_key.size() != kP256PublicKeyBytes || public_key[0] != 0x04 ||
      signature.size() != kP256SignatureBytes) {
    return false;
  }
  const UniquePkey key = p256_public_key(public_key);
  const std::basic_string<unsigned char> der = der_signature(signature);
  if (!key || der.empty()) {
    return false;
  }
  std::unique_ptr<EVP_MD_CTX, MdContextDeleter> context(EVP_MD_CTX_new());
  if (!context ||
      EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) {
    return false;
  }
  return EVP_DigestVerify(context.get(), der.data(), der.size(),
                          reinterpret_cast<const unsigned char*>(message.data()),
                          message.size()) == 1;
}

}  // namespace velmo
