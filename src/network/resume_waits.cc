/*
 * Lengthens a resume pause by a uniform random extra: 2000 ms becomes 2000 to 2500 ms.
 */
#include "network/resume_waits.h"

namespace velmo {

std::chrono::milliseconds with_jitter(std::chrono::milliseconds base, std::minstd_rand& random) {
  std::uniform_int_distribution<int64_t> extra(0, base.count() * kResumeJitterPercent / 100);
  return base + std::chrono::milliseconds(extra(random));
}

}  // namespace velmo
