/*
 * Copies three things from the record: whether the launch failed, its message and the frame count.
 */
#include "screen/startup_view_builder.h"

namespace velmo {

StartupView build_startup_view(const UiState& state) {
  return StartupView{state.screen == Screen::Failed, state.message, state.frame_counter};
}

}  // namespace velmo
