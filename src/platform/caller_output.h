#ifndef VELMO_PLATFORM_CALLER_OUTPUT_H_
#define VELMO_PLATFORM_CALLER_OUTPUT_H_

#include <string_view>

namespace velmo {

enum class CallerStream { kOutput, kError };

// Writes `text` and a line break to the standard output or error the
// caller gave this process, when it gave one. A windowed program has none
// unless its caller redirected them (a deployment tool, "> file", a
// pipe); none is ever made or borrowed, since attaching to the caller's
// console would write into the middle of its prompt. Text goes to a file
// or pipe as UTF-8 and to a console as the console's own characters.
// False when there is no such stream or the write failed.
bool write_line_to_caller(CallerStream stream, std::string_view text);

}  // namespace velmo

#endif  // VELMO_PLATFORM_CALLER_OUTPUT_H_
