#ifndef VELMO_NETWORK_ATTEMPT_FAILURE_H_
#define VELMO_NETWORK_ATTEMPT_FAILURE_H_

#include <string>

namespace velmo {

// How one download attempt from one source failed. The HTTP layer reports a
// failure only as the message the user reads; the downloader knows which of
// its own steps failed, and that decides whether waiting, or another
// source, can help.
enum class AttemptEnd {
  kBadUrl,          // the source's address cannot be used
  kNoResponse,      // the request failed before a status line came back
  kRefused,         // a status other than 200, 206 or 5xx: asking again changes nothing
  kServerError,     // a 5xx status: the server may recover
  kDropped,         // the body stopped short: reset, time-out, trickle, early end
  kDigestMismatch,  // the complete file has other bytes: the side file is wrong
  kTooLong,         // the server sent more than the expected size
  kLocal,           // the side file or the final name could not be handled here
};

struct AttemptFailure {
  AttemptEnd end = AttemptEnd::kLocal;
  std::string message;  // exactly what the user reads when this is the last failure
  // For kDropped: the attempt started from a side file or received bytes.
  bool had_bytes = false;
};

// Whether a failed attempt is resumed from its side file after a pause.
// A link that dropped is worth another try; a refusal, wrong bytes or a
// problem on this computer are not, nor is a first attempt that never got
// going (the server is not there). Once resuming has begun, a resume that
// cannot connect still counts as one of the tries.
inline bool worth_resuming(const AttemptFailure& failure, bool resuming) {
  switch (failure.end) {
    case AttemptEnd::kServerError:
      return true;
    case AttemptEnd::kNoResponse:
      return resuming;
    case AttemptEnd::kDropped:
      return resuming || failure.had_bytes;
    default:
      return false;
  }
}

// Whether the next source may succeed where this one failed: every source
// serves the same bytes, so only a failure on this computer ends the
// download at once.
inline bool next_source_may_help(const AttemptFailure& failure) {
  return failure.end != AttemptEnd::kLocal;
}

}  // namespace velmo

#endif  // VELMO_NETWORK_ATTEMPT_FAILURE_H_
