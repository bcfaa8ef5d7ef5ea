#ifndef VELMO_WINDOW_UIA_EVENTS_H_
#define VELMO_WINDOW_UIA_EVENTS_H_

#include <windows.h>

#include "window/uia_definitions.h"

namespace velmo {

// Tells UI Automation's clients that `event` happened on `provider`
// (UiaRaiseAutomationEvent). The providers raise every event through here.
HRESULT raise_uia_event(IRawElementProviderSimple* provider, EVENTID event);

// Tests put a recorder in place of UiaRaiseAutomationEvent: what a client
// in another process hears cannot be watched from inside one. Returns the
// function it replaces.
using UiaEventRaiser = HRESULT (*)(IRawElementProviderSimple* provider, EVENTID event);
UiaEventRaiser set_uia_event_raiser_for_testing(UiaEventRaiser raiser);

}  // namespace velmo

#endif  // VELMO_WINDOW_UIA_EVENTS_H_
