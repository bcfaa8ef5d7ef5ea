#include "platform/sha256.h"

namespace velmo {

OsResult<Sha256Digest> sha256_of(std::span<const std::byte> data) {
  ASSIGN_OR_RETURN(Sha256 hasher, Sha256::create());
  RETURN_IF_ERROR(hasher.update(data));
  return hasher.finish();
}

}  // namespace velmo
