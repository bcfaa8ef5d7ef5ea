#ifndef VELMO_APP_WORKER_EVENT_LOG_H_
#define VELMO_APP_WORKER_EVENT_LOG_H_

#include <string>

#include "app/worker_event.h"

namespace velmo {

// The run log's line for a worker's event: its name, the component and
// what it carries ("InstallFailed 组件 5：…", "EnvironmentChecked Windows
// 11：…"). Progress reports are frequent and say nothing the download's
// own lines do not: they have no line (empty).
std::string worker_event_log_line(const WorkerEvent& event);

// Writes that line to the run log, as an error for the failures.
void log_worker_event(const WorkerEvent& event);

}  // namespace velmo

#endif  // VELMO_APP_WORKER_EVENT_LOG_H_
