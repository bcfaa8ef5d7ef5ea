#ifndef VELMO_WINDOW_WINDOW_CONTEXT_H_
#define VELMO_WINDOW_WINDOW_CONTEXT_H_

#include "screen/ui_services.h"
#include "screen/ui_state.h"

namespace velmo {

// What a window shows and works with. The run mode owns it and keeps it
// beyond the window, on the window thread for the whole message loop.
struct WindowContext {
  UiState state;
  UiServices services;
};

}  // namespace velmo

#endif  // VELMO_WINDOW_WINDOW_CONTEXT_H_
