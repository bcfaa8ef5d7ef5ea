/*
 * Turns each worker event into one run-log line and writes it under the "worker" area.
 * log_worker_event builds the line with worker_event_log_line, drops the empty line that Progress
 * yields, and sends the four failure tags to the error log and every other tag to the ordinary
 * event log. The line is assembled from whichever fields the event carries: the name, a component
 * number, the message, the release's version, the environment summary and a restart suffix.
 */
#include "app/worker_event_log.h"

#include "platform/run_log.h"

namespace velmo {

namespace {

constexpr char kWorkerLogArea[] = "worker";

bool is_failure(WorkerEventTag tag) {
  return tag == WorkerEventTag::PolicyFailed || tag == WorkerEventTag::InstallFailed ||
         tag == WorkerEventTag::LaunchFailed || tag == WorkerEventTag::WorkbenchOpenFailed;
}

const char* restart_text(RestartNeed restart) {
  switch (restart) {
    case RestartNeed::kRequired:
      return "，需要重启计算机";
    case RestartNeed::kStarted:
      return "，WebView2 安装程序已开始重启计算机";
    case RestartNeed::kNone:
      break;
  }
  return "";
}

std::string environment_text(const EnvironmentCheck& check) {
  const EnvironmentReport& report = check.report;
  std::string text = report.os_label + "：" + report.verdict + "；已有组件";
  // Components are written by their numeric value in ascending order, one per present component;
  // for example, present components 1 and 3 give " 1 3".
  for (size_t value = 0; value < kComponentCount; ++value) {
    if (report.present.contains(static_cast<Component>(value))) {
      text += ' ';
      text += std::to_string(value);
    }
  }
  if (check.workbench_status) {
    text += "；工作台状态 ";
    text += std::to_string(static_cast<int>(*check.workbench_status));
  }
  return text;
}

}  // namespace

std::string worker_event_log_line(const WorkerEvent& event) {
  if (event.tag == WorkerEventTag::Progress) {
    return {};
  }
  std::string line = worker_event_name(event.tag);
  if (event.component != Component::General) {
    line += " 组件 ";
    line += std::to_string(static_cast<uint32_t>(event.component));
  }
  if (!event.message.empty()) {
    line += "：";
    line += event.message;
  }
  if (event.release) {
    line += "：版本 ";
    line += event.release->latest_version;
  }
  if (event.environment) {
    line += "：";
    line += environment_text(*event.environment);
  }
  // kNone adds an empty suffix, so only an event that needs a restart gets extra text.
  line += restart_text(event.restart);
  return line;
}

void log_worker_event(const WorkerEvent& event) {
  const std::string line = worker_event_log_line(event);
  if (line.empty()) {
    return;
  }
  if (is_failure(event.tag)) {
    log_error(kWorkerLogArea, line);
  } else {
    log_event(kWorkerLogArea, line);
  }
}

}  // namespace velmo
