#ifndef VELMO_MAIN_QUIET_MODE_H_
#define VELMO_MAIN_QUIET_MODE_H_

#include <string>
#include <vector>

#include "launcher/startup_launcher.h"
#include "platform/run_log.h"
#include "screen/ui_services.h"

namespace velmo {

// The unattended install for a command line that holds "--quiet": no
// window at all, the same checks, downloads and installations as the
// window's start button, and an exit code a deployment tool can map (see
// app/quiet_install.h). The verdict goes to the caller's standard output
// (or error, for a failure) when the caller gave one.
//
// `ui` supplies the steps the window would take (so a test build that
// replaces one replaces it here too); the launcher is copied from
// `launcher_source`. A --log file is added to `run_log` as its copy.
int run_quiet_mode(const std::vector<std::string>& args,
                   const UiServices& ui,
                   LauncherSource launcher_source,
                   RunLog& run_log);

}  // namespace velmo

#endif  // VELMO_MAIN_QUIET_MODE_H_
