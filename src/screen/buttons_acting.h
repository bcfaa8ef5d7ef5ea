#ifndef VELMO_SCREEN_BUTTONS_ACTING_H_
#define VELMO_SCREEN_BUTTONS_ACTING_H_

#include "layout/accessible_tree.h"
#include "screen/ui_state.h"

namespace velmo {

// click_acts for each of the four buttons: what a screen reader may press,
// and is told is enabled, is exactly what a click would act on.
ButtonsActing buttons_acting(const UiState& state);

}  // namespace velmo

#endif  // VELMO_SCREEN_BUTTONS_ACTING_H_
