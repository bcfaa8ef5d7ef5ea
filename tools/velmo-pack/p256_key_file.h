#ifndef VELMO_TOOLS_VELMO_PACK_P256_KEY_FILE_H_
#define VELMO_TOOLS_VELMO_PACK_P256_KEY_FILE_H_

#include <string>
#include <string_view>

#include "platform/ecdsa_p256.h"
#include "platform/result.h"

namespace velmo::pack {

// The PEM text of a policy signing key in the form
// `openssl ecparam -genkey -name prime256v1 -noout` writes: one
// "EC PRIVATE KEY" block (SEC1) with the curve's name and the public point,
// base64 in lines of 64 characters.
std::string p256_key_pem(const P256KeyPair& key);

// The key pair of a PEM private key: the SEC1 "EC PRIVATE KEY" block that
// `openssl ecparam -genkey` writes (an "EC PARAMETERS" block beside it is
// skipped), or the PKCS#8 "PRIVATE KEY" block that `openssl genpkey`
// writes, of a P-256 key carrying its public point. An encrypted key,
// another curve or algorithm, or damaged DER is refused with a message in
// English saying which.
Result<P256KeyPair> parse_p256_key_pem(std::string_view text);

// "ID=BASE64": the key's public point in the form a build is configured
// with.
std::string policy_key_entry(std::string_view key_id, const P256KeyPair& key);

}  // namespace velmo::pack

#endif  // VELMO_TOOLS_VELMO_PACK_P256_KEY_FILE_H_
