/*
 * Makes, uses and checks ECDSA P-256 keys through Windows CNG (BCrypt). Keys live outside as a
 * 65-byte public half (0x04, then X and Y) and a 32-byte private scalar. Each call converts them
 * to and from BCrypt's ECC key blobs. Every private blob sits in a WipedBlob, so the secret is
 * zeroed when it goes. Signing hashes the message with sha256_of and signs the digest. It then
 * verifies its own signature, so a pair whose halves do not match is refused.
 */
#include <windows.h>

#include <bcrypt.h>

#include <cstring>
#include <vector>

#include "platform/ecdsa_p256.h"
#include "platform/sha256.h"
#include "platform/win/handles.h"

namespace velmo {

namespace {

// One P-256 coordinate, and also the private scalar, in bytes.
constexpr ULONG kCoordinateBytes = 32;

// BCrypt's public key blob: its header, then X and Y without the 0x04.
std::vector<UCHAR> public_key_blob(std::span<const uint8_t> public_key) {
  // Header plus X and Y: sizeof(BCRYPT_ECCKEY_BLOB) + 64 bytes. The caller has already checked for
  // the 65-byte key and its 0x04 prefix.
  std::vector<UCHAR> blob(sizeof(BCRYPT_ECCKEY_BLOB) + 2 * kCoordinateBytes);
  const BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, kCoordinateBytes};
  std::memcpy(blob.data(), &header, sizeof(header));
  // The leading 0x04 is skipped: the blob holds only the 64 coordinate bytes.
  std::memcpy(blob.data() + sizeof(header), public_key.data() + 1, 2 * kCoordinateBytes);
  return blob;
}

// BCrypt's private key blob: its header, X, Y, then the scalar d.
std::vector<UCHAR> private_key_blob(const P256KeyPair& pair) {
  std::vector<UCHAR> blob(sizeof(BCRYPT_ECCKEY_BLOB) + 3 * kCoordinateBytes);
  const BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PRIVATE_P256_MAGIC, kCoordinateBytes};
  std::memcpy(blob.data(), &header, sizeof(header));
  std::memcpy(blob.data() + sizeof(header), pair.public_key.data() + 1, 2 * kCoordinateBytes);
  std::memcpy(blob.data() + sizeof(header) + 2 * kCoordinateBytes, pair.private_key.data(),
              kCoordinateBytes);
  return blob;
}

// A private blob holds the secret: it is wiped before its memory goes back.
struct WipedBlob {
  std::vector<UCHAR> bytes;
  // SecureZeroMemory is not optimised away, unlike a plain memset before freeing.
  ~WipedBlob() { ::SecureZeroMemory(bytes.data(), bytes.size()); }
};

Result<UniqueBcryptAlgorithm> open_p256() {
  UniqueBcryptAlgorithm algorithm;
  if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(algorithm.put(), BCRYPT_ECDSA_P256_ALGORITHM,
                                                    nullptr, 0))) {
    return fail("BCrypt has no ECDSA P-256");
  }
  return algorithm;
}

}  // namespace

Result<P256KeyPair> generate_p256_key() {
  ASSIGN_OR_RETURN(const UniqueBcryptAlgorithm algorithm, open_p256());
  UniqueBcryptKey key;
  // A new key cannot be used or exported until it is finalised.
  if (!BCRYPT_SUCCESS(::BCryptGenerateKeyPair(algorithm.get(), key.put(), 256, 0)) ||
      !BCRYPT_SUCCESS(::BCryptFinalizeKeyPair(key.get(), 0))) {
    return fail("BCrypt could not generate a P-256 key");
  }
  // The first export passes no buffer and asks only for the size.
  ULONG size = 0;
  if (!BCRYPT_SUCCESS(
          ::BCryptExportKey(key.get(), nullptr, BCRYPT_ECCPRIVATE_BLOB, nullptr, 0, &size, 0))) {
    return fail("BCrypt could not export the new P-256 key");
  }
  WipedBlob blob{std::vector<UCHAR>(size)};
  BCRYPT_ECCKEY_BLOB header{};
  // Only the exact layout is accepted: the header plus three 32-byte fields (X, Y, d). Any other
  // size fails before the second export writes anything.
  if (size != sizeof(header) + 3 * kCoordinateBytes ||
      !BCRYPT_SUCCESS(::BCryptExportKey(key.get(), nullptr, BCRYPT_ECCPRIVATE_BLOB,
                                        blob.bytes.data(), size, &size, 0))) {
    return fail("BCrypt could not export the new P-256 key");
  }
  std::memcpy(&header, blob.bytes.data(), sizeof(header));
  // The header is copied out rather than read in place, since the vector's bytes need not be
  // aligned for it.
  if (header.dwMagic != BCRYPT_ECDSA_PRIVATE_P256_MAGIC || header.cbKey != kCoordinateBytes) {
    return fail("BCrypt gave a P-256 key in an unexpected form");
  }
  const UCHAR* x = blob.bytes.data() + sizeof(header);
  P256KeyPair pair;
  // The public half is rebuilt in uncompressed form: 0x04 followed by X and Y, 65 bytes in all.
  pair.public_key.push_back(0x04);
  pair.public_key.insert(pair.public_key.end(), x, x + 2 * kCoordinateBytes);
  pair.private_key.assign(x + 2 * kCoordinateBytes, x + 3 * kCoordinateBytes);
  return pair;
}

Result<std::vector<uint8_t>> sign_p256(const P256KeyPair& pair, std::string_view message) {
  // Malformed halves are refused before any BCrypt call is made.
  if (pair.private_key.size() != kP256PrivateKeyBytes ||
      pair.public_key.size() != kP256PublicKeyBytes || pair.public_key[0] != 0x04) {
    return fail("a P-256 key has a 32-byte private and a 65-byte public half");
  }
  const OsResult<Sha256Digest> digest = sha256_of(std::as_bytes(std::span(message)));
  if (!digest) {
    return fail("BCrypt could not hash the message");
  }
  ASSIGN_OR_RETURN(const UniqueBcryptAlgorithm algorithm, open_p256());
  // The private blob is wiped when this scope ends, on success and on every failure alike.
  WipedBlob blob{private_key_blob(pair)};
  UniqueBcryptKey key;
  if (!BCRYPT_SUCCESS(::BCryptImportKeyPair(algorithm.get(), nullptr, BCRYPT_ECCPRIVATE_BLOB,
                                            key.put(), blob.bytes.data(),
                                            static_cast<ULONG>(blob.bytes.size()), 0))) {
    return fail("BCrypt refused the P-256 key");
  }
  Sha256Digest hash = *digest;
  std::vector<uint8_t> signature(kP256SignatureBytes);
  ULONG written = 0;
  // BCrypt writes r followed by s. Any length other than kP256SignatureBytes counts as failure.
  if (!BCRYPT_SUCCESS(::BCryptSignHash(key.get(), nullptr, hash.data(),
                                       static_cast<ULONG>(hash.size()), signature.data(),
                                       static_cast<ULONG>(signature.size()), &written, 0)) ||
      written != kP256SignatureBytes) {
    return fail("BCrypt could not sign with the P-256 key");
  }
  // The signature just made is checked against the stored public half. A pair whose halves were
  // mixed up fails here instead of giving out signatures no one can verify.
  if (!verify_p256_signature(pair.public_key, message, signature)) {
    return fail("the key's public half does not belong to its private half");
  }
  return signature;
}

bool verify_p256_signature(std::span<const uint8_t> public_key,
                           std::string_view message,
                           std::span<const uint8_t> signature) {
  // A wrong length or a missing 0x04 prefix is a plain false, never an error.
  if (public_key.size() != kP256PublicKeyBytes || public_key[0] != 0x04 ||
      signature.size() != kP256SignatureBytes) {
    return false;
  }
  const OsResult<Sha256Digest> digest = sha256_of(std::as_bytes(std::span(message)));
  if (!digest) {
    return false;
  }
  // The provider is opened directly here, because this function answers only true or false.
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
  // BCryptVerifySignature takes a non-const buffer, so the signature is copied.
  std::vector<UCHAR> raw(signature.begin(), signature.end());
  return BCRYPT_SUCCESS(::BCryptVerifySignature(key.get(), nullptr, hash.data(),
                                                static_cast<ULONG>(hash.size()), raw.data(),
                                                static_cast<ULONG>(raw.size()), 0));
}

}  // namespace velmo
