#ifndef VELMO_TESTS_UNIT_FAKE_UI_SERVICES_H_
#define VELMO_TESTS_UNIT_FAKE_UI_SERVICES_H_

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "screen/ui_services.h"
#include "screen/ui_state.h"

namespace velmo::test {

// A scripted outside world for the screen logic: answers come from the
// public fields, every call is recorded. services() hands out functions that
// refer back to this object, so it must outlive them.
class FakeUiServices {
 public:
  struct StartedProcess {
    std::string program;
    std::vector<std::string> arguments;
    std::string working_directory;
  };

  FakeUiServices() { install_start_time().set(std::nullopt); }
  ~FakeUiServices() { install_start_time().set(std::nullopt); }
  FakeUiServices(const FakeUiServices&) = delete;
  FakeUiServices& operator=(const FakeUiServices&) = delete;

  UiServices services() {
    UiServices s;
    s.recover_interrupted_update = [this](const std::string& dir) {
      recovered_dirs.push_back(dir);
    };
    s.check_environment = [this](const std::optional<std::string>& dir,
                                 const std::optional<VerifiedRelease>& release) {
      checked_dirs.push_back(dir);
      checked_releases.push_back(release);
      return check;
    };
    s.start_policy_check = [this] { ++policy_checks; };
    s.query_in_use = [this](const std::string& path) -> Result<bool> {
      probed_paths.push_back(path);
      if (!next_in_use.empty()) {
        Result<bool> answer = next_in_use.front();
        next_in_use.pop_front();
        return answer;
      }
      return in_use;
    };
    s.start_installation = [this](InstallationInputs inputs) {
      installations.push_back(std::move(inputs));
    };
    s.start_launch = [this](std::string dir) { launches.push_back(std::move(dir)); };
    s.start_step = [this](std::function<WorkerEvent()> step) { steps.push_back(std::move(step)); };
    s.choose_folder = [this] {
      ++dialogs;
      return chosen_folder;
    };
    s.now = [this] { return now; };
    s.is_installed = [this](const std::string& dir) {
      installed_checks.push_back(dir);
      return installed;
    };
    s.install_startup_launcher = [this](const std::string& dir) {
      launcher_installs.push_back(dir);
      return launcher;
    };
    s.is_protected_installation = [this](const std::string&) { return protected_installation; };
    s.start_process = [this](const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& working_directory) {
      started.push_back(StartedProcess{program, arguments, working_directory});
      return start_result;
    };
    s.process_id = [] { return 4242u; };
    return s;
  }

  // Runs the oldest step started and not run yet, as its worker would, and
  // returns its result.
  WorkerEvent run_step() {
    std::function<WorkerEvent()> step = std::move(steps.front());
    steps.erase(steps.begin());
    return step();
  }

  // Answers.
  EnvironmentCheck check;
  Result<bool> in_use = false;
  // Answers to the next probes, one each, before `in_use` answers the rest.
  std::deque<Result<bool>> next_in_use;
  std::optional<std::string> chosen_folder;
  std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
  bool installed = true;
  Result<std::string> launcher = std::string("D:\\IDE\\运行组件\\VelmoQen工作台启动器.exe");
  OsStatus start_result;
  bool protected_installation = true;

  // Calls.
  std::vector<std::string> recovered_dirs;
  std::vector<std::optional<std::string>> checked_dirs;
  std::vector<std::optional<VerifiedRelease>> checked_releases;
  int policy_checks = 0;
  std::vector<std::string> probed_paths;
  std::vector<InstallationInputs> installations;
  std::vector<std::string> launches;
  // Steps started and not run yet, oldest first.
  std::vector<std::function<WorkerEvent()>> steps;
  int dialogs = 0;
  std::vector<std::string> installed_checks;
  std::vector<std::string> launcher_installs;
  std::vector<StartedProcess> started;
};

}  // namespace velmo::test

#endif  // VELMO_TESTS_UNIT_FAKE_UI_SERVICES_H_
