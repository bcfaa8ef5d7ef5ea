#ifndef VELMO_TOOLS_VELMO_PACK_PACK_USAGE_H_
#define VELMO_TOOLS_VELMO_PACK_PACK_USAGE_H_

#include <ostream>

namespace velmo::pack {

// Writes velmo-pack's usage text and returns the usage exit code.
int print_pack_usage(std::ostream& err);

}  // namespace velmo::pack

#endif  // VELMO_TOOLS_VELMO_PACK_PACK_USAGE_H_
