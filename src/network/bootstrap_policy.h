#ifndef VELMO_NETWORK_BOOTSTRAP_POLICY_H_
#define VELMO_NETWORK_BOOTSTRAP_POLICY_H_

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "network/policy_trust.h"
#include "network/sleeper.h"
#include "network/verified_release.h"
#include "platform/http.h"
#include "platform/result.h"

namespace velmo {

// The fixed request: the query always announces the assistant as version
// 0.0.0 for Windows x86_64.
inline constexpr char kPolicyPathAndQuery[] =
    "/v1/bootstrap?version=0.0.0&target=windows&arch=x86_64";

// Largest policy body the assistant holds in memory, and its read size.
inline constexpr size_t kPolicyBodyLimit = 262144;
inline constexpr size_t kPolicyReadChunk = 65536;

// scheme://host[:port] of the policy endpoint this build was made for.
std::string built_in_policy_origin();

// A policy request that could not connect (no name, no connection, no
// answer before the time-out) is sent once more after this pause: a link
// that is just coming up should not cost the user a click.
inline constexpr std::chrono::milliseconds kPolicyRetryPause{2000};

// Asks the built-in endpoint which workbench release is current, judges
// its signature by `trust` (a build with keys uses nothing unsigned),
// validates the answer rule by rule and returns what survives.
Result<VerifiedRelease> fetch_bootstrap_policy(const PolicyTrust& trust);

// The same from `origin` for launch mode, which waits only until
// `answer_by` for the answer: the second request goes at once, so trying
// again can only bring an answer sooner and never keeps the launch waiting,
// and asking the user's proxy script or automatic detection ends by then
// as well.
Result<VerifiedRelease> fetch_bootstrap_policy_for_launch(
    std::string_view origin,
    std::chrono::steady_clock::time_point answer_by,
    const PolicyTrust& trust);

// `open` with every request's proxy discovery ending by `deadline`.
HttpOpener with_proxy_discovery_deadline(HttpOpener open,
                                         std::chrono::steady_clock::time_point deadline);

// The same against another origin (scheme://host[:port], no path); the fixed
// path and query are appended. `sleep` waits out `retry_pause`.
Result<VerifiedRelease> fetch_bootstrap_policy_from(
    std::string_view origin,
    const PolicyTrust& trust,
    const HttpOpener& open = open_http,
    std::chrono::steady_clock::duration retry_pause = kPolicyRetryPause,
    const Sleeper& sleep = sleep_on_this_thread);

// The installer's size from a HEAD request's Content-Length.
Result<uint64_t> probe_installer_size(std::string_view url, const HttpOpener& open = open_http);

}  // namespace velmo

#endif  // VELMO_NETWORK_BOOTSTRAP_POLICY_H_
