/*
 * Builds the production LaunchServices by binding each field to the real lock, manifest, in-use,
 * download, hashing and process functions. The policy fetch runs on a detached thread. That thread
 * passes its result through a PolicyHandOver it shares with the caller, so the launch waits no
 * longer than its deadline. A result that arrives too late lands in state the thread still keeps
 * alive and is never read. RunningWorkbench adapts a WatchedProcess to StartedWorkbench and turns
 * system errors into message text.
 */
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "app/launch_worker.h"
#include "environment/assistant_lock.h"
#include "environment/data_directory.h"
#include "environment/installation_protection.h"
#include "environment/policy_trust_store.h"
#include "install/automatic_recovery.h"
#include "install/in_use_check.h"
#include "install/main_program_install.h"
#include "network/bootstrap_policy.h"
#include "network/sha256_file.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/os_error.h"
#include "platform/path_attributes.h"
#include "platform/secure_directory.h"
#include "platform/watched_process.h"
#include "product_files/install_manifest.h"

namespace velmo {

namespace {

// The one result of the launch's policy fetcher. The fetcher thread may
// outlive the wait: it shares this with the launch and its late result is
// simply never read.
struct PolicyHandOver {
  std::mutex mutex;
  std::condition_variable ready;
  // Empty until the fetcher stores its result. The wait predicate tests this, so both a spurious
  // wakeup and a notify sent before the wait begins are handled.
  std::optional<Result<VerifiedRelease>> result;
};

}  // namespace

std::optional<Result<VerifiedRelease>> fetch_release_within(
    std::function<Result<VerifiedRelease>()> fetch,
    std::chrono::steady_clock::duration wait) {
  // Shared ownership lets the detached thread write after this function has returned; whichever
  // side lets go last frees the object.
  auto hand_over = std::make_shared<PolicyHandOver>();
  // The deadline is taken before the thread is created, so the cost of creating it counts against
  // the wait.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::thread([hand_over, fetch = std::move(fetch)] {
    Result<VerifiedRelease> release = fetch();
    // The fetch runs outside the lock and only its store happens under it, so the waiter is never
    // blocked during the network work.
    const std::lock_guard lock(hand_over->mutex);
    hand_over->result = std::move(release);
    hand_over->ready.notify_one();
  }).detach();
  std::unique_lock lock(hand_over->mutex);
  // Returns when a result is set or the deadline passes. If the deadline passes first, result is
  // still empty and the caller receives nothing.
  hand_over->ready.wait_until(lock, deadline, [&] { return hand_over->result.has_value(); });
  return std::move(hand_over->result);
}

std::function<std::optional<Result<VerifiedRelease>>(std::chrono::steady_clock::duration wait)>
launch_policy_fetch(std::string origin) {
  return [origin = std::move(origin)](std::chrono::steady_clock::duration wait) {
    // The fetch gets an absolute deadline, so its own requests stop at about the moment the
    // relative wait below ends.
    const auto answer_by = std::chrono::steady_clock::now() + wait;
    return fetch_release_within(
        [origin, answer_by] {
          return fetch_bootstrap_policy_for_launch(origin, answer_by, machine_policy_trust());
        },
        wait);
  };
}

bool is_verified_package(const std::string& path, uint64_t bytes, const std::string& sha256) {
  // A package another account owns or may change was not put there by the
  // assistant's download and is never applied. Judged, measured and hashed
  // through one handle.
  OsResult<File> file = open_trusted_file(path);
  if (!file) {
    return false;
  }
  // The size is compared before hashing, so a file of the wrong length is rejected without reading
  // its contents.
  const OsResult<uint64_t> size = file->size();
  if (!size || *size != bytes) {
    return false;
  }
  const Result<std::string> digest = hash_open_file(*file);
  // A hashing error counts as a mismatch, the same as a differing digest.
  return digest && digests_equal(*digest, sha256);
}

namespace {

class RunningWorkbench final : public StartedWorkbench {
 public:
  explicit RunningWorkbench(WatchedProcess process) : process_(std::move(process)) {}

  bool has_visible_window() override { return process_.has_visible_window(); }

  // System errors become message text, so callers only handle the Result string type.
  Result<std::optional<int32_t>> exit_code() override {
    OsResult<std::optional<int32_t>> code = process_.exit_code();
    if (!code) {
      return fail(describe_os_error(code.error()));
    }
    return *code;
  }

 private:
  WatchedProcess process_;
};

Result<std::optional<uint32_t>> process_using(const std::string& program) {
  ASSIGN_OR_RETURN(const InUseAnswer answer, query_workbench_in_use(program));
  // The process id is read only when in_use is set; otherwise the result is nothing.
  return answer.in_use ? std::optional<uint32_t>(answer.process_id) : std::nullopt;
}

Result<std::unique_ptr<StartedWorkbench>> start_workbench(const std::string& program,
                                                          const std::vector<std::string>& arguments,
                                                          const std::string& working_directory) {
  OsResult<WatchedProcess> process = WatchedProcess::start(program, arguments, working_directory);
  if (!process) {
    return fail(describe_os_error(process.error()));
  }
  return std::unique_ptr<StartedWorkbench>(std::make_unique<RunningWorkbench>(std::move(*process)));
}

}  // namespace

LaunchServices default_launch_services() {
  LaunchServices services;
  // The recovery result is discarded, so a failed recovery never ends the launch at this step.
  services.recover_interrupted_update = [](const std::string& install_dir) {
    (void)recover_before_use(install_dir);
  };
  services.hold_assistant_lock = []() -> std::shared_ptr<const void> {
    // The lock lives as long as the returned shared_ptr; the launch resets it before starting the
    // workbench, which releases it.
    auto lock = std::make_shared<const AssistantLock>(AssistantLock::take());
    // A lock that cannot be taken at all stops nothing: launching went on
    // before there was a lock.
    if (lock->state() == AssistantLock::State::kHeldByAnother) {
      // Only kHeldByAnother yields null; every other state returns a non-null object.
      return nullptr;
    }
    return lock;
  };
  services.resolve_main_program = resolve_launch_target;
  services.is_protected_installation = is_protected_installation;
  services.process_using = process_using;
  services.bring_to_front = bring_process_window_to_front;
  // A missing or unreadable manifest gives no version, and the launch then skips the
  // pending-update check.
  services.installed_version = [](const std::string& install_dir) -> std::optional<std::string> {
    std::optional<InstallManifest> manifest = read_install_manifest(install_dir);
    if (!manifest) {
      return std::nullopt;
    }
    return std::move(manifest->version);
  };
  services.download_directory = [] { return download_directory(); };
  services.list_directory = directory_names;
  // The origin is fixed to the built-in one once, when the services are built.
  services.fetch_policy_within = launch_policy_fetch(built_in_policy_origin());
  services.package_matches = is_verified_package;
  services.apply_verified_installer = [](const std::string& package, const std::string& install_dir,
                                         const VerifiedRelease& release) {
    return apply_verified_installer(package, install_dir, release);
  };
  // A failed deletion is ignored.
  services.delete_file = [](const std::string& path) { (void)remove_file(path); };
  services.start_workbench = start_workbench;
  // now and sleep drive the launch's window-wait polling: 100 ms steps for up to 90 s.
  services.now = [] { return std::chrono::steady_clock::now(); };
  services.sleep = [](std::chrono::steady_clock::duration duration) {
    std::this_thread::sleep_for(duration);
  };
  return services;
}

}  // namespace velmo
