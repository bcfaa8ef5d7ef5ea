#ifndef VELMO_SCREEN_STARTUP_VIEW_BUILDER_H_
#define VELMO_SCREEN_STARTUP_VIEW_BUILDER_H_

#include "layout/startup_layout.h"
#include "screen/ui_state.h"

namespace velmo {

// What the startup window shows of the launch's state; the layout draws it
// without knowing the screens.
StartupView build_startup_view(const UiState& state);

}  // namespace velmo

#endif  // VELMO_SCREEN_STARTUP_VIEW_BUILDER_H_
