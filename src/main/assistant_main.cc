#include "main/assistant_main.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/worker_event_log.h"
#include "environment/assistant_lock.h"
#include "environment/data_directory.h"
#include "environment/install_location.h"
#include "main/archive_run.h"
#include "main/command_line.h"
#include "main/quiet_mode.h"
#include "main/quiet_options.h"
#include "main/run_log_start.h"
#include "main/run_options.h"
#include "platform/caller_output.h"
#include "platform/process.h"
#include "platform/run_log.h"
#include "platform/win/wide.h"
#include "window/assistant_window.h"
#include "window/startup_window.h"
#include "window/window_context.h"

namespace velmo {

namespace {

constexpr char kArchiveRunMessage[] = "建议解压后运行；如需继续，请点击“重新检测”。";
constexpr char kNoInstallDirMessage[] = "没有找到工作台安装目录。";

std::vector<std::string> command_line_arguments() {
  const wchar_t* line = ::GetCommandLineW();
  const std::wstring_view wide = line != nullptr ? std::wstring_view(line) : std::wstring_view();
  return split_command_line(
      std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

// When the temporary folder is unknown the check passes: refusing to run
// would block every user whose profile is odd, for a rare convenience check.
bool detect_archive_run() {
  const std::optional<std::string> program = current_program_path();
  const std::optional<std::string> temp = temp_directory();
  if (!program || !temp) {
    return false;
  }
  return is_archive_run(*program, *temp);
}

void wait_if_asked(const std::vector<std::string>& args) {
  if (const auto target = wait_for_process_target(args, current_process_id())) {
    wait_for_process_exit(*target);
  }
}

// On the caller's standard output when it gave one, else in a message box:
// a double-clicked program has nowhere else to say it.
void show_usage() {
  if (write_line_to_caller(CallerStream::kOutput, kUsageText)) {
    return;
  }
  ::MessageBoxW(nullptr, to_wide(kUsageText).c_str(), to_wide(kAssistantTitle).c_str(),
                MB_OK | MB_ICONINFORMATION);
}

const char* screen_text(Screen screen) {
  switch (screen) {
    case Screen::Checking:
      return "检测中";
    case Screen::Ready:
      return "就绪";
    case Screen::Downloading:
      return "下载中";
    case Screen::InstallInProgress:
      return "安装中";
    case Screen::Finished:
      return "已完成";
    case Screen::Failed:
      return "失败";
    case Screen::WaitingForExit:
      return "等待工作台退出";
  }
  return "未知";
}

// What the window showed when it closed: the run's result as the user saw it.
std::string final_window_line(const UiState& state) {
  std::string line = std::string("窗口关闭，界面：") + screen_text(state.screen);
  if (state.message) {
    line += "，提示：" + *state.message;
  }
  return line + "；退出码 0";
}

// Launch mode shows the startup window, every other mode the assistant's.
std::unique_ptr<BaseWindow> open_window(HINSTANCE instance, WindowContext& context) {
  if (context.state.launch_mode) {
    return StartupWindow::open(instance, context);
  }
  return AssistantWindow::open(instance, context);
}

void enter_mode(WindowContext& context,
                bool archive_run,
                const RunFlags& flags,
                const BaseWindow& window) {
  UiState& state = context.state;
  if (archive_run) {
    state.screen = Screen::Failed;
    state.message = kArchiveRunMessage;
    state.intro_tick = kIntroIdle;
    state.policy_ready = false;
    state.progress = 0;
    window.repaint_now();
    return;
  }
  if (flags.preview_startup) {
    state.screen = Screen::Checking;
    state.message.reset();
    state.frame_counter = 0;
    return;
  }
  if (flags.launch_main) {
    state.screen = Screen::Checking;
    state.message.reset();
    state.frame_counter = 0;
    if (!state.install_dir) {
      state.screen = Screen::Failed;
      state.message = kNoInstallDirMessage;
      return;
    }
    context.services.start_launch(state.install_dir->path);
    return;
  }
  context.services.start_policy_check();
}

}  // namespace

int run_assistant(HINSTANCE instance) {
  return run_assistant(
      instance, [](LauncherSource source) { return default_ui_services(std::move(source)); });
}

int run_assistant(HINSTANCE instance, const UiServicesFactory& make_services) {
  const std::vector<std::string> args = command_line_arguments();
  if (asks_for_usage(args)) {
    show_usage();
    return 0;
  }
  const bool quiet = asks_for_quiet(args);
  const RunFlags flags = parse_run_flags(args);
  // The startup launcher is copied from this program's own file, and only
  // from the handle taken here, before anything that takes time (the
  // archive check, a wait of possibly hours): whoever may change the folder
  // we were started from could otherwise move this file away and put their
  // own under its name. Launch mode copies nothing and must not keep its own
  // file from being replaced by an update.
  LauncherSource launcher_source =
      flags.launch_mode() && !quiet ? LauncherSource() : hold_own_image();
  const std::unique_ptr<RunLog> run_log = start_assistant_run_log(run_log_mode(flags, quiet));
  log_run_header(args);
  if (quiet) {
    const int code =
        run_quiet_mode(args, make_services(launcher_source), launcher_source, *run_log);
    run_log->finish("退出码 " + std::to_string(code));
    return code;
  }
  const bool archive_run = detect_archive_run();
  wait_if_asked(args);
  // One assistant at a time changes files: a second window brings the
  // first one to the front instead, and one started while an unattended
  // run works simply ends. Held until the process ends. Launch mode takes
  // it only while it changes the installation; the preview changes nothing.
  std::optional<AssistantLock> lock;
  if (!flags.launch_mode()) {
    lock.emplace(AssistantLock::take());
    if (lock->state() == AssistantLock::State::kHeldByAnother) {
      run_log->finish(bring_other_assistant_window_to_front()
                          ? "另一个安装与更新助手正在运行，已把它的窗口带到前面；本次退出，退出码 0"
                          : "另一个安装与更新助手正在无人值守运行；本次退出，退出码 0");
      return 0;
    }
    if (lock->state() == AssistantLock::State::kUnavailable) {
      log_error("run", "无法取得单实例锁，继续运行：" + lock->problem());
    }
  }

  WindowContext context;
  context.services = make_services(std::move(launcher_source));
  context.state.launch_mode = flags.launch_mode();
  context.state.open_after_finish = flags.open_after_finish();
  context.state.auto_continue = flags.auto_continue();

  // The data directory may predate its protection, or another account may
  // have made it first: it is put right before discovery reads the record
  // in it. A failure only means the record is not trusted this time.
  (void)secure_data_directory();
  const std::optional<std::string> dir =
      choose_install_dir(args, flags, current_program_path(),
                         [] { return std::optional<std::string>(discover_install_location()); });
  if (dir) {
    context.state.install_dir = InstallDir{*dir, false};
  }
  log_install_dir(dir);
  if (!flags.launch_mode()) {
    // Before the check rates it: an installation an interrupted update left
    // behind is put back when that can be proven, rather than refused.
    if (dir) {
      context.services.recover_interrupted_update(*dir);
    }
    const EnvironmentCheck check = context.services.check_environment(dir, std::nullopt);
    log_worker_event(WorkerEvent::environment_checked(check));
    apply_environment_check(context.state, check);
  }

  if (!register_window_class(instance)) {
    run_log->finish("无法注册窗口类，退出码 0");
    return 0;
  }
  // Declared after the context: the window goes first.
  const std::unique_ptr<BaseWindow> window = open_window(instance, context);
  if (!window) {
    run_log->finish("无法打开窗口，退出码 0");
    return 0;
  }
  if (archive_run) {
    log_error("run", kArchiveRunMessage);
  }
  enter_mode(context, archive_run, flags, *window);

  MSG message{};
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  // The loop can also end while the window still exists (the workbench was
  // handed over to the launcher): the window object takes it down on its way out.
  run_log->finish(final_window_line(context.state));
  return 0;
}

}  // namespace velmo
