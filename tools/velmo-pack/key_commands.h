#ifndef VELMO_TOOLS_VELMO_PACK_KEY_COMMANDS_H_
#define VELMO_TOOLS_VELMO_PACK_KEY_COMMANDS_H_

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "platform/result.h"
#include "velmo-pack/pack_args.h"
#include "velmo-pack/policy_signing.h"

namespace velmo::pack {

// The options of `policy` that sign it.
inline constexpr char kSignOption[] = "--sign";
inline constexpr char kKeyIdOption[] = "--key-id";
inline constexpr char kSerialOption[] = "--serial";
inline constexpr char kValidDaysOption[] = "--valid-days";

// Whether the signing options of `policy` fit together: none, or --sign
// with --key-id and --valid-days (--serial only with them).
bool has_valid_signing_options(const PackArgs& args);

// The signing `args` ask for at `now` (UTC seconds), with the key read from
// its file; nothing when --sign is absent.
Result<std::optional<PolicySigning>> read_policy_signing(const PackArgs& args, uint64_t now);

// keygen --out KEY.pem [--key-id ID]
int command_keygen(std::span<const std::string> args, std::ostream& out, std::ostream& err);

// verify-policy --policy FILE --keys "ID=PUBLIC[;ID=PUBLIC]"
int command_verify_policy(std::span<const std::string> args,
                          std::ostream& out,
                          std::ostream& err,
                          uint64_t now);

// The computer's clock in UTC seconds.
uint64_t utc_seconds_now();

}  // namespace velmo::pack

#endif  // VELMO_TOOLS_VELMO_PACK_KEY_COMMANDS_H_
