#include "network/downloader.h"

#include <algorithm>
#include <expected>
#include <optional>
#include <random>
#include <type_traits>
#include <utility>
#include <vector>

#include "network/attempt_failure.h"
#include "network/background_hasher.h"
#include "network/download_url.h"
#include "network/resume_waits.h"
#include "network/sha256_file.h"
#include "network/trickle_watch.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/os_error.h"
#include "platform/path_attributes.h"
#include "platform/replace_file.h"
#include "platform/run_log.h"
#include "platform/secure_directory.h"

namespace velmo {

namespace {

constexpr char kDownloadLogArea[] = "download";

constexpr HttpTimeouts kDownloadTimeouts{30000, 30000, 30000, 120000};

constexpr HttpStages kDownloadStages{
    .open_session = "初始化下载服务失败",
    .connect = "连接下载服务器失败",
    .open_request = "创建下载请求失败",
    .add_range = "恢复下载失败",
    .send = "发送下载请求失败",
    .receive = "接收下载响应失败",
    .status = "读取下载状态失败",
    .query_data = "读取下载进度失败",
    .read_data = "下载数据失败",
};

uint64_t size_or_zero(const std::string& path) {
  return file_size(path).value_or(0);
}

// A final file of the right size and digest needs no network. A file
// another account owns or may change could be rewritten after the check, so
// it is never taken; a verified download replaces it.
Result<bool> final_file_is_verified(const DownloadItem& item, const std::string& final_path) {
  if (!is_trusted_file(final_path)) {
    return false;
  }
  auto size = file_size(final_path);
  if (!size || *size != item.bytes) {
    return false;
  }
  ASSIGN_OR_RETURN(auto digest, sha256_file(final_path));
  return digests_equal(digest, item.sha256);
}

// A side file that another account owns or may change (one left from before
// the folder was protected, or a link) is neither resumed nor appended to:
// it is removed, and the download starts from the first byte in a file of
// our own.
Status discard_untrusted_side_file(const std::string& partial_path) {
  if (!read_path_attributes(partial_path) || is_trusted_file(partial_path)) {
    return ok();
  }
  RETURN_IF_ERROR(with_phrase(remove_file(partial_path), "清理无效下载文件失败"));
  return ok();
}

constexpr std::string_view kHashFailed = "读取校验文件失败";

// A side file that reached the full size is either the finished
// download or garbage from another package; garbage is deleted so the
// download starts over from the first byte. The file is held from its
// hashing to its rename, so what gets the final name is what was hashed.
Result<bool> reuse_complete_side_file(const DownloadItem& item,
                                      const std::string& partial_path,
                                      const std::string& final_path) {
  if (size_or_zero(partial_path) < item.bytes) {
    return false;
  }
  ASSIGN_OR_RETURN(File file, with_phrase(File::open_existing_held(partial_path), kHashFailed));
  ASSIGN_OR_RETURN(auto digest, hash_open_file(file));
  if (digests_equal(digest, item.sha256)) {
    RETURN_IF_ERROR(replace_held_file(file, partial_path, final_path));
    return true;
  }
  file.close();
  RETURN_IF_ERROR(with_phrase(remove_file(partial_path), "清理无效下载文件失败"));
  return false;
}

// A 206 to a range request appends; 200 (or 206 without a range)
// starts the side file from its first byte. Either way the file is held
// until its rename: the digest is taken from the bytes as they are
// written, which is only the file's digest while nobody else can change it.
Result<File> open_side_file(uint32_t status,
                            uint64_t resume_offset,
                            const std::string& partial_path) {
  if (status == 206 && resume_offset > 0) {
    return with_phrase(File::open_existing_held(partial_path), "打开续传文件失败");
  }
  return with_phrase(File::create_truncate_held(partial_path), "创建下载文件失败");
}

using Attempt = std::expected<void, AttemptFailure>;

template <typename T>
using AttemptResult = std::expected<T, AttemptFailure>;

std::unexpected<AttemptFailure> attempt_failed(AttemptEnd end,
                                               std::string message,
                                               bool had_bytes = false) {
  return std::unexpected(AttemptFailure{end, std::move(message), had_bytes});
}

// Gives a failure of one of the downloader's steps its kind.
template <typename T>
AttemptResult<T> as_attempt(Result<T> result, AttemptEnd end) {
  if (!result) {
    return attempt_failed(end, std::move(result).error());
  }
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

// Only 200 and 206 carry the file. A 5xx is the server's own trouble and
// may pass; any other status would come back the same.
Attempt check_status(uint32_t status) {
  if (status == 200 || status == 206) {
    return {};
  }
  const AttemptEnd end =
      status >= 500 && status <= 599 ? AttemptEnd::kServerError : AttemptEnd::kRefused;
  return attempt_failed(end, "下载服务器返回 HTTP " + std::to_string(status) + "。");
}

// How the body ended. A server that sends more than expected is cut off at
// the expected size: the side file never grows past it, so a hostile or
// broken server cannot fill the disk.
struct BodyEnd {
  // The size the file would have reached when the cut was made.
  std::optional<uint64_t> oversized;
};

uint64_t saturating_add(uint64_t a, uint64_t b) {
  const uint64_t sum = a + b;
  return sum < a ? UINT64_MAX : sum;
}

// Receives into the side file. Each piece is read straight into the
// hasher's memory, written to the file from there, and only then handed to
// the hasher, so every byte written is hashed and none is copied twice.
// `current` counts what is present, also when the transfer fails.
AttemptResult<BodyEnd> receive_body(HttpResponse& response,
                                    File& file,
                                    BackgroundHasher& hasher,
                                    uint64_t expected,
                                    uint64_t& current,
                                    const DownloadProgress& progress,
                                    const SteadyNow& now) {
  TrickleWatch watch(now);
  for (;;) {
    ASSIGN_OR_RETURN(auto available, as_attempt(response.data_available(), AttemptEnd::kDropped));
    if (available == 0) {
      return BodyEnd{};
    }
    const std::span<std::byte> room = hasher.room();
    const size_t wanted =
        static_cast<size_t>(std::min<uint64_t>({available, kDownloadChunkBytes, room.size()}));
    ASSIGN_OR_RETURN(auto received,
                     as_attempt(response.read(room.first(wanted)), AttemptEnd::kDropped));
    if (received == 0) {
      return BodyEnd{};
    }
    const uint64_t reached = saturating_add(current, received);
    const uint64_t room_left = current < expected ? expected - current : 0;
    const size_t kept = static_cast<size_t>(std::min<uint64_t>(received, room_left));
    RETURN_IF_ERROR(as_attempt(with_phrase(file.write_all(room.first(kept)), "保存下载文件失败"),
                               AttemptEnd::kLocal));
    hasher.commit(kept);
    current += kept;
    progress(current);
    if (kept < received) {
      return BodyEnd{.oversized = reached};
    }
    if (!watch.keeps_pace(kept)) {
      return attempt_failed(AttemptEnd::kDropped,
                            format_stage_error(kDownloadStages.read_data, kTimeoutErrorCode));
    }
  }
}

std::string size_message(const DownloadItem& item, uint64_t size) {
  return item.file_name + " 下载不完整：应为 " + std::to_string(item.bytes) + " 字节，实际 " +
         std::to_string(size) + " 字节。";
}

// A cut-off side file holds exactly the expected size. It stays only when it
// is the right file after all, which the next attempt then takes without
// network; anything else is deleted now rather than left for a later hash.
std::string discard_oversized(const DownloadItem& item,
                              const std::string& partial_path,
                              File& file,
                              const OsResult<Sha256Digest>& digest,
                              uint64_t oversized) {
  file.close();
  if (!digest || !digests_equal(digest_to_hex(*digest), item.sha256)) {
    (void)remove_file(partial_path);
  }
  return size_message(item, oversized);
}

// Checks the size, then the digest of every byte written. A failing side file
// stays on disk: the next attempt resumes it (too short) or deletes it (full
// size, wrong digest).
Attempt verify_side_file(const DownloadItem& item,
                         File& file,
                         const OsResult<Sha256Digest>& digest) {
  ASSIGN_OR_RETURN(
      auto size, as_attempt(with_phrase(file.size(), "读取下载文件大小失败"), AttemptEnd::kLocal));
  if (size < item.bytes) {
    // The body ended early, as when the server closed the connection.
    return attempt_failed(AttemptEnd::kDropped, size_message(item, size), size > 0);
  }
  if (size != item.bytes) {
    return attempt_failed(AttemptEnd::kTooLong, size_message(item, size));
  }
  if (!digest) {
    return attempt_failed(AttemptEnd::kLocal, phrase_with_error(kHashFailed, digest.error()));
  }
  const std::string actual = digest_to_hex(*digest);
  if (!digests_equal(actual, item.sha256)) {
    log_error(kDownloadLogArea,
              item.file_name + " 的 SHA-256 不符：应为 " + item.sha256 + "，实为 " + actual);
    return attempt_failed(AttemptEnd::kDigestMismatch,
                          item.file_name + " 校验失败，已停止继续处理。");
  }
  log_event(kDownloadLogArea, item.file_name + " 的 SHA-256 与策略相符：" + actual);
  return {};
}

// What every attempt of one download shares.
struct DownloadContext {
  const DownloadItem& item;
  std::string partial_path;
  std::string final_path;
  const DownloadProgress& progress;
  const HttpOpener& open;
  const SteadyNow& now;
  const Sleeper& sleep;
};

HttpRequest download_request(const ParsedUrl& url, uint64_t resume_offset) {
  HttpRequest request{.verb = "GET",
                      .host = url.host,
                      .port = url.port,
                      .secure = url.secure,
                      .path = url.path,
                      .range_offset = std::nullopt,
                      .timeouts = kDownloadTimeouts,
                      .stages = kDownloadStages};
  if (resume_offset > 0) {
    request.range_offset = resume_offset;
  }
  return request;
}

// One attempt from one source: request, receive, verify and rename, with
// the side file held from its opening to its rename.
Attempt fetch_and_save(const DownloadContext& context, const std::string& source) {
  const DownloadItem& item = context.item;
  const uint64_t resume_offset = size_or_zero(context.partial_path);
  ASSIGN_OR_RETURN(auto url, as_attempt(parse_download_url(source), AttemptEnd::kBadUrl));
  ASSIGN_OR_RETURN(auto response, as_attempt(context.open(download_request(url, resume_offset)),
                                             AttemptEnd::kNoResponse));
  const uint32_t status = response->status();
  log_event(kDownloadLogArea, "请求 " + source + "，从字节 " + std::to_string(resume_offset) +
                                  " 起，HTTP " + std::to_string(status));
  RETURN_IF_ERROR(check_status(status));
  ASSIGN_OR_RETURN(
      File file,
      as_attempt(open_side_file(status, resume_offset, context.partial_path), AttemptEnd::kLocal));
  const bool resumed = status == 206 && resume_offset > 0;
  BackgroundHasher hasher;
  // A resumed side file's present bytes go to the hasher first, read
  // through the held handle, which leaves the position at the end for the
  // appended bytes.
  if (resumed) {
    RETURN_IF_ERROR(as_attempt(feed_rest_of_file(file, hasher), AttemptEnd::kLocal));
  }
  uint64_t current = resumed ? resume_offset : 0;
  context.progress(current);
  AttemptResult<BodyEnd> received =
      receive_body(*response, file, hasher, item.bytes, current, context.progress, context.now);
  if (!received) {
    // A failed transfer closes the file before the HTTP handles.
    file.close();
    AttemptFailure failure = std::move(received).error();
    failure.had_bytes = resume_offset > 0 || current > 0;
    return std::unexpected(std::move(failure));
  }
  // The HTTP handles are done with; the side file stays held until it has
  // been checked and renamed.
  response.reset();
  const OsResult<Sha256Digest> digest = hasher.finish();
  if (received->oversized) {
    return attempt_failed(AttemptEnd::kTooLong, discard_oversized(item, context.partial_path, file,
                                                                  digest, *received->oversized));
  }
  Attempt verified = verify_side_file(item, file, digest);
  if (!verified) {
    // A short body after a side file was there is a drop, even when the
    // server restarted the file and sent nothing.
    verified.error().had_bytes |= resume_offset > 0;
    return verified;
  }
  return as_attempt(replace_held_file(file, context.partial_path, context.final_path),
                    AttemptEnd::kLocal);
}

// An attempt's outcome in the run log, with the bytes the side file holds.
Attempt logged(Attempt attempt, const DownloadContext& context) {
  if (attempt) {
    log_event(kDownloadLogArea,
              "已完成 " + context.final_path + "，" + std::to_string(context.item.bytes) + " 字节");
  } else {
    log_error(kDownloadLogArea, attempt.error().message + "（已有 " +
                                    std::to_string(size_or_zero(context.partial_path)) + " 字节）");
  }
  return attempt;
}

// One source: the first attempt, then up to one resume per pause of
// kResumeWaits while the transfer keeps dropping. The last attempt's
// failure is the source's.
Attempt fetch_with_resumes(const DownloadContext& context,
                           const std::string& source,
                           std::minstd_rand& random) {
  Attempt attempt = logged(fetch_and_save(context, source), context);
  bool resuming = false;
  for (const std::chrono::milliseconds wait : kResumeWaits) {
    if (attempt || !worth_resuming(attempt.error(), resuming)) {
      return attempt;
    }
    const std::chrono::milliseconds pause = with_jitter(wait, random);
    log_event(kDownloadLogArea, "连接中断，" + std::to_string(pause.count()) + " 毫秒后从字节 " +
                                    std::to_string(size_or_zero(context.partial_path)) + " 续传");
    context.sleep(pause);
    resuming = true;
    attempt = logged(fetch_and_save(context, source), context);
  }
  return attempt;
}

// The sources in the order they are tried: the item's URL, then its mirrors.
std::vector<std::string> sources_of(const DownloadItem& item) {
  std::vector<std::string> sources{item.url};
  sources.insert(sources.end(), item.mirrors.begin(), item.mirrors.end());
  return sources;
}

// Before the next source: a complete side file whose digest was wrong holds
// other bytes than every source serves, so it goes and the next source
// starts from the first byte. Anything shorter is resumed.
Status prepare_next_source(const AttemptFailure& previous, const std::string& partial_path) {
  if (previous.end != AttemptEnd::kDigestMismatch || !path_exists(partial_path)) {
    return ok();
  }
  return with_phrase(remove_file(partial_path), "清理无效下载文件失败");
}

}  // namespace

std::string partial_file_name(std::string_view file_name) {
  const size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) {
    return std::string(file_name) + ".partial";
  }
  return std::string(file_name.substr(0, dot)) + ".partial";
}

namespace {

// The name must stay inside the download directory: no separators, no drive
// or stream colon, not "." or "..".
bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("\\/:") == std::string_view::npos;
}

}  // namespace

Result<std::string> download_file(const DownloadItem& item,
                                  const std::string& directory,
                                  const DownloadProgress& progress,
                                  const HttpOpener& open,
                                  const SteadyNow& now,
                                  const Sleeper& sleep) {
  if (!is_plain_file_name(item.file_name)) {
    return fail("下载文件名无效：" + item.file_name);
  }
  const DownloadContext context{
      .item = item,
      .partial_path = path_join(directory, partial_file_name(item.file_name)),
      .final_path = path_join(directory, item.file_name),
      .progress = progress,
      .open = open,
      .now = now,
      .sleep = sleep};

  ASSIGN_OR_RETURN(auto reusable, final_file_is_verified(item, context.final_path));
  if (reusable) {
    log_event(kDownloadLogArea, "已下载并校验过，直接使用 " + context.final_path);
    progress(item.bytes);
    return context.final_path;
  }

  RETURN_IF_ERROR(discard_untrusted_side_file(context.partial_path));
  std::minstd_rand random(std::random_device{}());
  std::optional<AttemptFailure> last;
  for (const std::string& source : sources_of(item)) {
    if (last) {
      log_event(kDownloadLogArea, "改用镜像 " + source);
      RETURN_IF_ERROR(prepare_next_source(*last, context.partial_path));
    }
    ASSIGN_OR_RETURN(auto reused,
                     reuse_complete_side_file(item, context.partial_path, context.final_path));
    if (reused) {
      progress(item.bytes);
      return context.final_path;
    }
    Attempt attempt = fetch_with_resumes(context, source, random);
    if (attempt) {
      progress(item.bytes);
      return context.final_path;
    }
    if (!next_source_may_help(attempt.error())) {
      return fail(std::move(attempt).error().message);
    }
    last = std::move(attempt).error();
  }
  return fail(std::move(last->message));
}

}  // namespace velmo
