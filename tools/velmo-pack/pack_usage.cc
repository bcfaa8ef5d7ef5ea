/*
 * Holds the packing tool's single help text and writes it through the shared console helper, which
 * also gives the usage exit code. The text documents every subcommand that run_pack dispatches and
 * the options each handler accepts. A change to a handler's CommandSyntax needs the matching
 * change here.
 */
#include "velmo-pack/pack_usage.h"

#include "common/console_tool.h"

namespace velmo::pack {

namespace {

// The text promises exit codes 0, 1 and 2, one line on stderr for a failure, and JSON on stdout.
// The handlers must keep those promises. Limits quoted here, such as the 366 days of
// kMaxPolicyValidDays and the mirror count, repeat constants that are checked elsewhere and must
// change with them.
constexpr char kUsage[] =
    "usage: velmo-pack COMMAND [ARGS]\n"
    "\n"
    "Packs a release of the VelmoQen workbench: the installer with the main\n"
    "program and the startup helper appended as a bundle the assistant verifies,\n"
    "and the bootstrap policy offering it. Results are JSON (UTF-8) on stdout.\n"
    "Exit status: 0 success, 1 failure (one line on stderr), 2 usage error.\n"
    "\n"
    "commands:\n"
    "  bundle --installer SETUP.exe --main-program MAIN.exe\n"
    "         --startup-helper HELPER.exe --version V -o OUT.exe [--force]\n"
    "                 write OUT: the unsigned installer, both programs, their\n"
    "                 manifest and header, padded to a multiple of 8 bytes. OUT is\n"
    "                 written under a temporary name, verified with the assistant's\n"
    "                 reader, then renamed; --force replaces an existing OUT.\n"
    "                 Sign OUT afterwards; a signed installer is refused.\n"
    "  policy --installer OUT.exe --version V --base-url https://HOST\n"
    "         [--mirror https://MIRROR]... [--min-supported X] [--omit-size]\n"
    "         [--lower-case-digest] [-o FILE [--force]]\n"
    "         [--sign KEY.pem --key-id ID --valid-days D [--serial N]]\n"
    "                 the bootstrap policy offering OUT as served (signed) at\n"
    "                 HOST/v1/downloads/; OUT must verify as release V.\n"
    "                 Each --mirror (at most 8, each host once) adds the same\n"
    "                 path on MIRROR to \"mirrors\", in the order given.\n"
    "                 minSupportedVersion is V unless given, the digest upper\n"
    "                 case unless told; -o writes the document to FILE instead\n"
    "                 of stdout. Checked with the assistant's own policy reader.\n"
    "                 --sign signs it with the P-256 key in KEY.pem as key ID:\n"
    "                 it holds D days (at most 366) from now; the serial is the\n"
    "                 current UTC second unless given, and must rise with every\n"
    "                 policy. The result is judged as a build pinning the key\n"
    "                 would judge it.\n"
    "  keygen --out KEY.pem [--key-id ID]\n"
    "                 write a new P-256 signing key (PEM, as openssl ecparam\n"
    "                 -genkey writes it) to KEY.pem, which must not exist and\n"
    "                 only the current user may read; print its public key, and\n"
    "                 with ID the entry ID=PUBLIC that VELMO_POLICY_KEYS takes\n"
    "  verify-policy --policy FILE --keys \"ID=PUBLIC[;ID=PUBLIC]\"\n"
    "                 judge the signed policy in FILE as a build pinning these\n"
    "                 keys would, on a computer that has accepted nothing yet\n"
    "  inspect FILE   verify a bundled installer as the assistant does; print its\n"
    "                 manifest, layout and whether it is signed\n";

}  // namespace

// Returns whatever print_usage returns, and the command handlers pass that on unchanged as their
// exit code.
int print_pack_usage(std::ostream& err) {
  return tools::print_usage(err, kUsage);
}

}  // namespace velmo::pack
