#ifndef VELMO_SCREEN_SCREEN_ACTIONS_H_
#define VELMO_SCREEN_SCREEN_ACTIONS_H_

#include "layout/button.h"
#include "screen/ui_services.h"
#include "screen/ui_state.h"

namespace velmo {

// What the window does after a click or a close request.
enum class AfterInput {
  Repaint,
  DestroyWindow,
};

// The secondary button: a fresh environment check, then back on Checking
// with it and a new policy fetch. `auto_continue` is left as it is, so a
// re-check from WaitingForExit still continues by itself.
void recheck(UiState& state, const UiServices& services);

// The choose-directory button: the folder dialog, then a check of the chosen
// directory, which becomes the install directory on Ready with it. A
// cancelled dialog changes nothing.
void choose_directory(UiState& state, const UiServices& services);

// Whether a click on `button` would act now (what click() below does with
// it is more than a repaint). The keyboard reaches only these buttons.
bool click_acts(const UiState& state, Button button);

// A click on one of the four buttons, by the current screen; "打开程序" on
// Finished hands the workbench over to the launcher. Nothing but a repaint
// while a worker downloads or installs or the hand-over runs, and only the
// close button while the window waits for a check.
AfterInput click(UiState& state, Button button, const UiServices& services);

// The system close command or Esc: like the close button. True when the
// window is to be destroyed: not while a worker downloads or installs, nor
// while the hand-over to the launcher runs.
bool close_requested(const UiState& state);

}  // namespace velmo

#endif  // VELMO_SCREEN_SCREEN_ACTIONS_H_
