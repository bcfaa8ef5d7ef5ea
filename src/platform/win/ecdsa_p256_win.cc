#include <windows.h>

#include <bcrypt.h>

#include <cstring>
#include <vector>

#include "platform/ecdsa_p256.h"
#include "platform/sha256.h"
#include "platform/win/handles.h"

namespace velmo {

namespace {

constexpr ULONG kCoordinateBytes = 32;

// BCrypt's public key blob: its header, then X and Y without the 0x04.
std::vector<UCHAR> public_key_blob(std::span<const uint8_t> public_key) {
  std::vector<UCHAR> blob(sizeof(BCRYPT_ECCKEY_BLOB) + 2 * kCoordinateBytes);
  const BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, kCoordinateBytes};
  std::memcpy(blob.data(), &header, sizeof(header));
  std::memcpy(blob.data() + sizeof(header), public_key.data() + 1, 2 * kCoordinateBytes);
  return blob;
}

}  // namespace

bool verify_p256_signature(std::span<const uint8_t> public_key,
                           std::string_view message,
                           std::span<const uint8_t> signature) {
  if (public_key.size() != kP256PublicKeyBytes || public_key[0] != 0x04 ||
      signature.size() != kP256SignatureBytes) {
    return false;
  }
  const OsResult<Sha256Digest> digest = sha256_of(std::as_bytes(std::span(message)));
  if (!digest) {
    return false;
  }
  UniqueBcryptAlgorithm algorithm;
  if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(algorithm.put(), BCRYPT_ECDSA_P256_ALGORITHM,
                                                    nullptr, 0))) {
    return false;
  }
  std::vector<UCHAR> blob = public_key_blob(public_key);
  UniqueBcryptKey key;
  // Importing checks that the point lies on the curve.
  if (!BCRYPT_SUCCESS(::BCryptImportKeyPair(algorithm.get(), nullptr, BCRYPT_ECCPUBLIC_BLOB,
                                            key.put(), blob.data(), static_cast<ULONG>(blob.size()),
                                            0))) {
    return false;
  }
  Sha256Digest hash = *digest;
  std::vector<UCHAR> raw(signature.begin(), signature.end());
  return BCRYPT_SUCCESS(::BCryptVerifySignature(key.get(), nullptr, hash.data(),
                                                static_cast<ULONG>(hash.size()), raw.data(),
                                                static_cast<ULONG>(raw.size()), 0));
}

}  // namespace velmo
