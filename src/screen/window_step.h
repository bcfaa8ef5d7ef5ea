#ifndef VELMO_SCREEN_WINDOW_STEP_H_
#define VELMO_SCREEN_WINDOW_STEP_H_

#include <cstdint>
#include <string>

namespace velmo {

// What the window waits for when a step of its own runs on a worker. These
// steps start programs (reg.exe for the check, attrib.exe for the launcher),
// which take their time; the window keeps drawing meanwhile and applies
// the step's effect only when its result arrives, so the screens follow
// each other as if the step had taken no time.
enum class WindowStepKind : uint8_t {
  // The check a re-check starts with; the new policy check follows it.
  kRecheck,
  // The check of the folder the user just chose.
  kChosenDirectory,
  // The check against the policy that just arrived: only after it does the
  // policy count as ready.
  kPolicyArrived,
  // Handing the workbench over to the launcher ("打开程序" on Finished).
  kOpenWorkbench,
  // The same by itself, once an installation that asked for it completed.
  kOpenAfterInstall,
};

struct WindowStep {
  WindowStepKind kind = WindowStepKind::kRecheck;
  // kChosenDirectory: the folder being checked, which becomes the install
  // directory with the check's result.
  std::string chosen_dir;
};

}  // namespace velmo

#endif  // VELMO_SCREEN_WINDOW_STEP_H_
