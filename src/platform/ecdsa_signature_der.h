#ifndef VELMO_PLATFORM_ECDSA_SIGNATURE_DER_H_
#define VELMO_PLATFORM_ECDSA_SIGNATURE_DER_H_

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmo {

// ECDSA signatures travel in two forms: the DER SEQUENCE of two INTEGERs
// that libcrypto and the openssl command line write, and the fixed 64 bytes
// r‖s that policies carry and BCrypt takes. These convert between them for
// P-256.

// r‖s from a DER signature. Strict DER only: one SEQUENCE holding exactly
// two positive INTEGERs in their shortest form, nothing before, between or
// after them, each value at most 32 bytes and not zero. Nothing otherwise,
// so a signature has one accepted encoding.
std::optional<std::vector<uint8_t>> p256_signature_from_der(std::span<const uint8_t> der);

// The DER form of a 64-byte r‖s; empty for another length.
std::vector<uint8_t> p256_signature_to_der(std::span<const uint8_t> raw);

}  // namespace velmo

#endif  // VELMO_PLATFORM_ECDSA_SIGNATURE_DER_H_
