#include "screen/screen_actions.h"

#include "screen/button_states.h"
#include "screen/start_action.h"
#include "screen/window_steps.h"

namespace velmo {

namespace {

// The hand-over writes the launcher into the installation: the window is
// not closed under it, as it is not during an installation.
bool hands_over(const UiState& state) {
  return state.step && !is_check_step(state.step->kind);
}

AfterInput click_primary(UiState& state, const UiServices& services) {
  if (state.screen == Screen::Ready) {
    start_action(state, services);
  } else if (state.screen == Screen::Finished) {
    // The window ends once the hand-over succeeded.
    start_opening_step(state, WindowStepKind::kOpenWorkbench, services);
  }
  return AfterInput::Repaint;
}

}  // namespace

void recheck(UiState& state, const UiServices& services) {
  start_check_step(state, WindowStep{WindowStepKind::kRecheck}, state.install_dir_path(), services);
}

void choose_directory(UiState& state, const UiServices& services) {
  const std::optional<std::string> chosen = services.choose_folder();
  if (!chosen || chosen->empty()) {
    return;
  }
  start_check_step(state, WindowStep{WindowStepKind::kChosenDirectory, *chosen}, *chosen, services);
}

bool click_acts(const UiState& state, Button button) {
  // While a worker downloads or installs every button is inert: a running
  // installation is never abandoned or restarted from the window.
  if (!close_requested(state)) {
    return false;
  }
  // While the window waits for a step of its own only the close button
  // acts: what the others do depends on the step's result.
  if (state.step && button != Button::kClose) {
    return false;
  }
  if (button == Button::kPrimary) {
    return state.screen == Screen::Ready || state.screen == Screen::Finished;
  }
  return true;
}

AfterInput click(UiState& state, Button button, const UiServices& services) {
  if (!click_acts(state, button)) {
    return AfterInput::Repaint;
  }
  switch (button) {
    case Button::kClose:
      return AfterInput::DestroyWindow;
    case Button::kChooseDirectory:
      choose_directory(state, services);
      return AfterInput::Repaint;
    case Button::kSecondary:
      recheck(state, services);
      return AfterInput::Repaint;
    case Button::kPrimary:
      return click_primary(state, services);
  }
  return AfterInput::Repaint;
}

bool close_requested(const UiState& state) {
  return close_enabled(state) && !hands_over(state);
}

}  // namespace velmo
