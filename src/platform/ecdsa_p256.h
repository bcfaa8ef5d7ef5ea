#ifndef VELMO_PLATFORM_ECDSA_P256_H_
#define VELMO_PLATFORM_ECDSA_P256_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace velmo {

// An uncompressed P-256 public key: 0x04, then X and Y (32 bytes each).
inline constexpr size_t kP256PublicKeyBytes = 65;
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

}  // namespace velmo

#endif  // VELMO_PLATFORM_ECDSA_P256_H_
