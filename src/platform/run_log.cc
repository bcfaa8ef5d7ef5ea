#include "platform/run_log.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/file_system.h"
#include "platform/process.h"

namespace velmo {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Lines waiting for the writer beyond this are dropped (errors excepted):
// a runaway loop must not grow the process's memory without end.
constexpr size_t kMaxWaitingLines = 4096;
// What a copy added later is given first: the header and early lines,
// which an unattended run writes before it knows where its copy goes.
constexpr size_t kHistoryForCopies = 64 * 1024;
constexpr char kCapNote[] = "日志已达到大小上限，此后只记录错误和最终结果。";

LogTime now_for_log() {
  const auto now = std::chrono::system_clock::now();
  return log_time_from_unix_ms(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
}

}  // namespace

// The one writer of the process: a queue of finished lines and the thread
// that writes them.
class RunLogWriter {
 public:
  RunLogWriter(File file, const RunLogSetup& setup)
      : allowed_queries_(setup.allowed_queries),
        cap_bytes_(setup.cap_bytes),
        error_limit_bytes_(setup.cap_bytes + setup.error_allowance) {
    if (file.is_open()) {
      add_file(std::move(file));
    }
    thread_ = std::thread([this] { write_until_finished(); });
  }

  ~RunLogWriter() { stop(std::nullopt); }

  void add_copy(File file) {
    std::lock_guard lock(mutex_);
    pending_copies_.push_back(std::move(file));
    wake_.notify_one();
  }

  void take(std::string_view area, LogSeverity severity, std::string_view text) {
    std::string line = format_log_line(now_for_log(), current_thread_id(), area, severity,
                                       redact_urls(text, allowed_queries_));
    std::lock_guard lock(mutex_);
    if (stopping_) {
      return;
    }
    if (waiting_.size() >= kMaxWaitingLines && severity != LogSeverity::kError) {
      return;
    }
    waiting_.push_back({std::move(line), severity, false});
    wake_.notify_one();
  }

  // Writes the final line, lets the thread write everything and flush, and
  // waits for it. Later lines are dropped.
  void stop(std::optional<std::string_view> final_line) {
    std::optional<std::string> line;
    if (final_line) {
      line = format_log_line(now_for_log(), current_thread_id(), "run", LogSeverity::kEvent,
                             redact_urls(*final_line, allowed_queries_));
    }
    {
      std::lock_guard lock(mutex_);
      if (stopping_) {
        return;
      }
      if (line) {
        waiting_.push_back({std::move(*line), LogSeverity::kEvent, true});
      }
      stopping_ = true;
      wake_.notify_one();
    }
    if (thread_.joinable()) {
      thread_.join();
    }
  }

 private:
  struct WaitingLine {
    std::string text;
    LogSeverity severity = LogSeverity::kEvent;
    bool final = false;
  };

  struct Target {
    File file;
    uint64_t bytes = 0;
    bool cap_noted = false;
    bool broken = false;
  };

  void add_file(File file) {
    Target target{std::move(file)};
    write_bytes(target, kByteOrderMark);
    targets_.push_back(std::move(target));
  }

  static void write_bytes(Target& target, std::string_view bytes) {
    if (target.broken) {
      return;
    }
    const auto* data = reinterpret_cast<const std::byte*>(bytes.data());
    if (!target.file.write_all({data, bytes.size()})) {
      // A full disk or a vanished folder: the run goes on without this file.
      target.broken = true;
      return;
    }
    target.bytes += bytes.size();
  }

  void write_line(Target& target, const WaitingLine& line) {
    if (!line.final) {
      const uint64_t after = target.bytes + line.text.size();
      if (after > cap_bytes_ && line.severity == LogSeverity::kEvent) {
        note_cap(target);
        return;
      }
      if (after > error_limit_bytes_) {
        note_cap(target);
        return;
      }
    }
    write_bytes(target, line.text);
  }

  void note_cap(Target& target) {
    if (target.cap_noted) {
      return;
    }
    target.cap_noted = true;
    write_bytes(target, format_log_line(now_for_log(), current_thread_id(), "run",
                                        LogSeverity::kEvent, kCapNote));
  }

  void write_until_finished() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock,
                 [this] { return stopping_ || !waiting_.empty() || !pending_copies_.empty(); });
      std::deque<WaitingLine> batch;
      batch.swap(waiting_);
      std::vector<File> copies;
      copies.swap(pending_copies_);
      const bool last_round = stopping_;
      lock.unlock();
      for (File& copy : copies) {
        add_file(std::move(copy));
        write_bytes(targets_.back(), history_);
      }
      for (const WaitingLine& line : batch) {
        for (Target& target : targets_) {
          write_line(target, line);
        }
        if (history_.size() + line.text.size() <= kHistoryForCopies) {
          history_ += line.text;
        }
      }
      if (last_round) {
        for (Target& target : targets_) {
          (void)target.file.flush();
        }
        return;
      }
      lock.lock();
    }
  }

  const std::vector<std::string> allowed_queries_;
  const uint64_t cap_bytes_;
  const uint64_t error_limit_bytes_;
  // Only the writer thread touches the files and the history.
  std::vector<Target> targets_;
  std::string history_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<WaitingLine> waiting_;
  std::vector<File> pending_copies_;
  bool stopping_ = false;
  std::thread thread_;
};

namespace {

// The process-wide slot the loggers find the writer through. A shared
// pointer, so that a thread still logging while the run ends (a detached
// proxy lookup, say) holds the writer alive instead of writing into a
// freed one.
std::mutex g_writer_mutex;
std::shared_ptr<RunLogWriter> g_writer;
std::string g_writer_path;

std::shared_ptr<RunLogWriter> current_writer() {
  std::lock_guard lock(g_writer_mutex);
  return g_writer;
}

void remove_old_logs(const RunLogSetup& setup) {
  for (const std::string& name :
       run_logs_to_remove(directory_names(setup.folder), setup.mode, setup.keep)) {
    (void)remove_file(path_join(setup.folder, name));
  }
}

}  // namespace

std::unique_ptr<RunLog> RunLog::start(const RunLogSetup& setup) {
  if (setup.folder.empty()) {
    return std::unique_ptr<RunLog>(
        new RunLog(std::make_shared<RunLogWriter>(File(), setup), std::string()));
  }
  remove_old_logs(setup);
  // Two logs of one process within a millisecond take the next free one,
  // so that neither is lost and the names still sort by time.
  const auto now = std::chrono::system_clock::now();
  const int64_t now_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  for (int64_t later = 0; later < 16; ++later) {
    const std::string path = path_join(
        setup.folder,
        run_log_file_name(log_time_from_unix_ms(now_ms + later), current_process_id(), setup.mode));
    OsResult<File> file = File::create_new(path);
    if (file) {
      return std::unique_ptr<RunLog>(
          new RunLog(std::make_shared<RunLogWriter>(std::move(*file), setup), path));
    }
    if (!path_exists(path)) {
      break;
    }
  }
  return std::unique_ptr<RunLog>(
      new RunLog(std::make_shared<RunLogWriter>(File(), setup), std::string()));
}

RunLog::RunLog(std::shared_ptr<RunLogWriter> writer, std::string path)
    : writer_(std::move(writer)), path_(std::move(path)) {
  std::lock_guard lock(g_writer_mutex);
  g_writer = writer_;
  g_writer_path = path_;
}

RunLog::~RunLog() {
  if (!finished_) {
    finish("运行结束。");
  }
}

void RunLog::add_copy(File copy) {
  writer_->add_copy(std::move(copy));
}

void RunLog::finish(std::string_view final_line) {
  if (finished_) {
    return;
  }
  finished_ = true;
  {
    std::lock_guard lock(g_writer_mutex);
    if (g_writer == writer_) {
      g_writer.reset();
      g_writer_path.clear();
    }
  }
  writer_->stop(final_line);
}

void log_event(std::string_view area, std::string_view text) {
  if (const std::shared_ptr<RunLogWriter> writer = current_writer()) {
    writer->take(area, LogSeverity::kEvent, text);
  }
}

void log_error(std::string_view area, std::string_view text) {
  if (const std::shared_ptr<RunLogWriter> writer = current_writer()) {
    writer->take(area, LogSeverity::kError, text);
  }
}

std::string current_run_log_path() {
  std::lock_guard lock(g_writer_mutex);
  return g_writer_path;
}

}  // namespace velmo
