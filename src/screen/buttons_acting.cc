/*
 * Fills one flag per button, indexed by the Button enum's numeric value, by asking click_acts
 * whether a click on that button would act now.
 */
#include "screen/buttons_acting.h"

#include <cstddef>

#include "screen/screen_actions.h"

namespace velmo {

ButtonsActing buttons_acting(const UiState& state) {
  ButtonsActing acting{};
  for (size_t i = 0; i < acting.size(); ++i) {
    acting[i] = click_acts(state, static_cast<Button>(i));
  }
  return acting;
}

}  // namespace velmo
