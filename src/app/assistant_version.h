#ifndef VELMO_APP_ASSISTANT_VERSION_H_
#define VELMO_APP_ASSISTANT_VERSION_H_

namespace velmo {

// The assistant's own version, as its file's version resource gives it:
// the run log's first line and velmo-diag's "version" print it.
inline constexpr char kAssistantVersion[] = "1.0.0";

}  // namespace velmo

#endif  // VELMO_APP_ASSISTANT_VERSION_H_
