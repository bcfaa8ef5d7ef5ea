#include "window/uia_events.h"

#include <atomic>
#include <utility>

namespace velmo {

namespace {

HRESULT raise_through_uia(IRawElementProviderSimple* provider, EVENTID event) {
  return ::UiaRaiseAutomationEvent(provider, event);
}

// The process-wide seam; the window thread raises, a test swaps it.
std::atomic<UiaEventRaiser> g_uia_event_raiser{&raise_through_uia};

}  // namespace

HRESULT raise_uia_event(IRawElementProviderSimple* provider, EVENTID event) {
  return g_uia_event_raiser.load()(provider, event);
}

UiaEventRaiser set_uia_event_raiser_for_testing(UiaEventRaiser raiser) {
  return g_uia_event_raiser.exchange(raiser);
}

}  // namespace velmo
