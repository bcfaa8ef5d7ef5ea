#ifndef VELMO_SCREEN_MAIN_VIEW_BUILDER_H_
#define VELMO_SCREEN_MAIN_VIEW_BUILDER_H_

#include "layout/main_view.h"
#include "screen/text_inputs.h"
#include "screen/ui_state.h"

namespace velmo {

// What the main layout shows for the record right now: every text, row and
// button state worded by the screen logic. Built afresh for every paint.
MainView build_main_view(const UiState& state, const TextInputs& inputs);

}  // namespace velmo

#endif  // VELMO_SCREEN_MAIN_VIEW_BUILDER_H_
