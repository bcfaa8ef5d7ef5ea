/*
 * Signs and verifies P-256 ECDSA signatures over SHA-256 with OpenSSL 3, and generates key pairs.
 * Keys and signatures travel as raw bytes: a 32-byte private scalar, an uncompressed public point
 * starting with 0x04, and signatures as r‖s. The helpers turn those bytes into libcrypto objects
 * and convert between r‖s and the DER that libcrypto signs and verifies. sign_p256 verifies each
 * signature it makes, so a pair whose halves do not match is rejected instead of yielding an
 * unusable signature.
 */
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/params.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/ecdsa_p256.h"
#include "platform/ecdsa_signature_der.h"

namespace velmo {

namespace {

// These deleters let unique_ptr free each libcrypto object on every return path; BIGNUMs are
// cleared before they are freed.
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
  void operator()(BIGNUM* number) const { BN_clear_free(number); }
};
struct ParamBuilderDeleter {
  void operator()(OSSL_PARAM_BLD* builder) const { OSSL_PARAM_BLD_free(builder); }
};
struct ParamsDeleter {
  void operator()(OSSL_PARAM* params) const { OSSL_PARAM_free(params); }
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
  // The group name goes in through a non-const pointer, so it lives in a writable local array;
  // length 0 lets OpenSSL measure the string.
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
  // Each half is read big-endian from 32 bytes, r from bytes 0 to 31 and s from 32 to 63;
  // verify_p256_signature calls this only after its size check.
  std::unique_ptr<ECDSA_SIG, SignatureDeleter> signature(ECDSA_SIG_new());
  std::unique_ptr<BIGNUM, BignumDeleter> r(BN_bin2bn(raw.data(), 32, nullptr));
  std::unique_ptr<BIGNUM, BignumDeleter> s(BN_bin2bn(raw.data() + 32, 32, nullptr));
  // If set0 fails, the unique_ptrs still own r and s and free them; on success ownership moves,
  // which is why they are released below.
  if (!signature || !r || !s || ECDSA_SIG_set0(signature.get(), r.get(), s.get()) != 1) {
    return {};
  }
  // The signature owns r and s now.
  (void)r.release();
  (void)s.release();
  unsigned char* der = nullptr;
  // With der null, i2d allocates the buffer itself; it is copied out and then freed with
  // OPENSSL_free.
  const int length = i2d_ECDSA_SIG(signature.get(), &der);
  if (length <= 0) {
    return {};
  }
  std::basic_string<unsigned char> bytes(der, static_cast<size_t>(length));
  OPENSSL_free(der);
  return bytes;
}

// The key pair as libcrypto holds it; whether the halves belong together
// is left to the caller.
UniquePkey p256_key_pair(const P256KeyPair& pair) {
  // BN_bin2bn reads the private key big-endian at whatever length it has; sign_p256 checks that
  // length before calling.
  std::unique_ptr<BIGNUM, BignumDeleter> scalar(
      BN_bin2bn(pair.private_key.data(), static_cast<int>(pair.private_key.size()), nullptr));
  std::unique_ptr<OSSL_PARAM_BLD, ParamBuilderDeleter> builder(OSSL_PARAM_BLD_new());
  if (!scalar || !builder ||
      OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0) !=
          1 ||
      OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY,
                                       pair.public_key.data(), pair.public_key.size()) != 1 ||
      OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, scalar.get()) != 1) {
    return nullptr;
  }
  std::unique_ptr<OSSL_PARAM, ParamsDeleter> params(OSSL_PARAM_BLD_to_param(builder.get()));
  std::unique_ptr<EVP_PKEY_CTX, PkeyContextDeleter> context(
      EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1) {
    return nullptr;
  }
  EVP_PKEY* key = nullptr;
  if (EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_KEYPAIR, params.get()) != 1) {
    return nullptr;
  }
  return UniquePkey(key);
}

// libcrypto signs in DER; policies carry r‖s.
std::optional<std::vector<uint8_t>> der_sign(EVP_PKEY* key, std::string_view message) {
  std::unique_ptr<EVP_MD_CTX, MdContextDeleter> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1) {
    return std::nullopt;
  }
  const auto* data = reinterpret_cast<const unsigned char*>(message.data());
  size_t length = 0;
  // The first call, with a null buffer, only reports the largest possible size. The second signs
  // and sets length to the real DER size, which varies with leading zeros in r and s, hence the
  // resize.
  if (EVP_DigestSign(context.get(), nullptr, &length, data, message.size()) != 1) {
    return std::nullopt;
  }
  std::vector<uint8_t> der(length);
  if (EVP_DigestSign(context.get(), der.data(), &length, data, message.size()) != 1) {
    return std::nullopt;
  }
  der.resize(length);
  // p256_signature_from_der turns the DER back into r‖s for the caller.
  return p256_signature_from_der(der);
}

}  // namespace

Result<P256KeyPair> generate_p256_key() {
  // The scalar comes out as a fresh BIGNUM that this code must free, hence the wrapper below.
  const UniquePkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  BIGNUM* raw_scalar = nullptr;
  if (!key || EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &raw_scalar) != 1) {
    return fail("libcrypto could not generate a P-256 key");
  }
  const std::unique_ptr<BIGNUM, BignumDeleter> scalar(raw_scalar);
  P256KeyPair pair{std::vector<uint8_t>(kP256PrivateKeyBytes),
                   std::vector<uint8_t>(kP256PublicKeyBytes)};
  size_t point_length = 0;
  // bn2binpad left-pads with zeros, so a scalar whose top byte is zero still fills all 32 bytes.
  // The point must come back at exactly the public-key length, uncompressed with its 0x04 prefix.
  if (BN_bn2binpad(scalar.get(), pair.private_key.data(), kP256PrivateKeyBytes) !=
          static_cast<int>(kP256PrivateKeyBytes) ||
      EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_PUB_KEY, pair.public_key.data(),
                                      pair.public_key.size(), &point_length) != 1 ||
      point_length != kP256PublicKeyBytes || pair.public_key[0] != 0x04) {
    return fail("libcrypto gave a P-256 key in an unexpected form");
  }
  return pair;
}

Result<std::vector<uint8_t>> sign_p256(const P256KeyPair& pair, std::string_view message) {
  if (pair.private_key.size() != kP256PrivateKeyBytes ||
      pair.public_key.size() != kP256PublicKeyBytes) {
    return fail("a P-256 key has a 32-byte private and a 65-byte public half");
  }
  const UniquePkey key = p256_key_pair(pair);
  if (!key) {
    return fail("libcrypto refused the P-256 key");
  }
  std::optional<std::vector<uint8_t>> signature = der_sign(key.get(), message);
  if (!signature) {
    return fail("libcrypto could not sign with the P-256 key");
  }
  // The private key of one pair joined with the public point of another still builds a key, but
  // its signatures fail here, which exposes the mismatch.
  if (!verify_p256_signature(pair.public_key, message, *signature)) {
    return fail("the key's public half does not belong to its private half");
  }
  return std::move(*signature);
}

bool verify_p256_signature(std::span<const uint8_t> public_key,
                           std::string_view message,
                           std::span<const uint8_t> signature) {
  // Only the uncompressed form is accepted; a wrong size gives false rather than an error.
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
  // EVP_DigestVerify returns 1 only for a valid signature; 0 and negative error codes both become
  // false.
  return EVP_DigestVerify(context.get(), der.data(), der.size(),
                          reinterpret_cast<const unsigned char*>(message.data()),
                          message.size()) == 1;
}

}  // namespace velmo
