#ifndef VELMO_PLATFORM_RESULT_H_
#define VELMO_PLATFORM_RESULT_H_

#include <expected>
#include <string>
#include <utility>

namespace velmo {

// Every operation that can fail returns its value or the one message the user
// will read (Simplified Chinese, UTF-8). The first failure ends the operation;
// callers pass the message on unchanged unless they own a prefix for it.
template <typename T>
using Result = std::expected<T, std::string>;

// Result of an operation that yields nothing but success.
using Status = std::expected<void, std::string>;

// Builds the failure side of a Result or Status.
inline std::unexpected<std::string> fail(std::string message) {
  return std::unexpected<std::string>(std::move(message));
}

inline Status ok() {
  return {};
}

// The pass-the-failure-on idiom: the first failure ends the calling
// function with the same message. `expr` is a Status or Result<T>; the
// calling function returns any Status or Result<U> (or, in the platform
// layer, an OsStatus or OsResult<U> passing an OsError on).
//
//   RETURN_IF_ERROR(remove_file(path));
//   ASSIGN_OR_RETURN(const std::string digest, sha256_file(path));
//   ASSIGN_OR_RETURN(File file, with_phrase(File::open_append(path), "保存文件失败"));
#define RETURN_IF_ERROR(expr)                                   \
  do {                                                          \
    if (auto velmo_status_ = (expr); !velmo_status_) {          \
      return std::unexpected(std::move(velmo_status_).error()); \
    }                                                           \
  } while (false)

#define VELMO_RESULT_CONCAT_INNER_(a, b) a##b
#define VELMO_RESULT_CONCAT_(a, b) VELMO_RESULT_CONCAT_INNER_(a, b)

#define VELMO_ASSIGN_OR_RETURN_IMPL_(result, lhs, expr) \
  auto result = (expr);                                 \
  if (!result) {                                        \
    return std::unexpected(std::move(result).error());  \
  }                                                     \
  lhs = std::move(*result)

#define ASSIGN_OR_RETURN(lhs, expr) \
  VELMO_ASSIGN_OR_RETURN_IMPL_(VELMO_RESULT_CONCAT_(velmo_result_, __COUNTER__), lhs, expr)

}  // namespace velmo

#endif  // VELMO_PLATFORM_RESULT_H_
