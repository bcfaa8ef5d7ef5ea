#ifndef VELMO_NETWORK_RESUME_WAITS_H_
#define VELMO_NETWORK_RESUME_WAITS_H_

#include <array>
#include <chrono>
#include <cstdint>
#include <random>

namespace velmo {

// The pauses before the automatic resumes of a dropped transfer, one per
// resume: a link that went down for a moment is usually back within
// seconds, and one that is not should be reported soon.
inline constexpr std::array<std::chrono::milliseconds, 3> kResumeWaits{
    std::chrono::milliseconds(2000), std::chrono::milliseconds(4000),
    std::chrono::milliseconds(8000)};

// Each pause is lengthened by a random share of up to this many percent, so
// that assistants cut off by one outage do not all come back at once.
inline constexpr uint32_t kResumeJitterPercent = 25;

// `base` plus between 0 and kResumeJitterPercent percent of it.
std::chrono::milliseconds with_jitter(std::chrono::milliseconds base, std::minstd_rand& random);

}  // namespace velmo

#endif  // VELMO_NETWORK_RESUME_WAITS_H_
