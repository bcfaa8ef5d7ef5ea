#ifndef VELMO_SCREEN_COMPONENT_ROWS_H_
#define VELMO_SCREEN_COMPONENT_ROWS_H_

#include <string>

#include "layout/main_view.h"
#include "screen/text_inputs.h"
#include "screen/ui_state.h"

namespace velmo {

// Row `k` (0..5): icon, label, status text and its colour. Any other `k`
// yields an empty row rather than reading past the report.
ComponentRow row(const UiState& state, const TextInputs& inputs, int k);

}  // namespace velmo

#endif  // VELMO_SCREEN_COMPONENT_ROWS_H_
