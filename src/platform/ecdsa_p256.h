#ifndef VELMO_PLATFORM_ECDSA_P256_H_
#define VELMO_PLATFORM_ECDSA_P256_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace velmo {

// An uncompressed P-256 public key: 0x04, then X and Y (32 bytes each).
inline constexpr size_t kP256PublicKeyBytes = 65;
// A P-256 private key: the scalar d, big-endian.
inline constexpr size_t kP256PrivateKeyBytes = 32;
// A raw ECDSA P-256 signature: r then s, 32 bytes each (not DER).
inline constexpr size_t kP256SignatureBytes = 64;

// Whether `signature` is a valid ECDSA P-256 signature with SHA-256 over
// `message` by `public_key`: BCrypt on Windows, libcrypto elsewhere. False
// as well for a key that is not a point of the curve, or a key or signature
// of another length: nothing about a refusal helps an attacker, and every
// refusal ends the same way.
bool verify_p256_signature(std::span<const uint8_t> public_key,
                           std::string_view message,
                           std::span<const uint8_t> signature);

// A key pair as the vendor's release tools keep it: the private scalar and
// the uncompressed public point.
struct P256KeyPair {
  std::vector<uint8_t> private_key;
  std::vector<uint8_t> public_key;
};

// A new key pair from the system's random source.
Result<P256KeyPair> generate_p256_key();

// The 64-byte r‖s ECDSA P-256 signature with SHA-256 over `message`. The
// signature is verified with the pair's public point before it is
// returned, so a key file whose halves do not belong together fails here
// rather than in every assistant.
Result<std::vector<uint8_t>> sign_p256(const P256KeyPair& key, std::string_view message);

}  // namespace velmo

#endif  // VELMO_PLATFORM_ECDSA_P256_H_
