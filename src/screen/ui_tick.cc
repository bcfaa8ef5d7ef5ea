/*
 * Advances the main window once per timer tick, after the drained events have been applied.
 * Checking fills its bar and decides the next screen once a policy is ready. InstallInProgress
 * sweeps its animation, and WaitingForExit probes at intervals for the workbench to exit. The
 * title intro runs on every screen. While a window step is pending, only the animations move.
 * on_timer ties the drain and the tick together and turns their outcome into repaint, unchanged or
 * quit.
 */
#include "screen/ui_tick.h"

#include <algorithm>
#include <utility>

#include "screen/start_action.h"
#include "screen/ui_events.h"
#include "screen/workbench_probe.h"

namespace velmo {

namespace {

// The intro counts from 0 up to this value, then turns idle.
constexpr uint32_t kIntroLastTick = 34;
constexpr int32_t kCheckStep = 3;
// Without a policy the check cannot finish; the bar stops short of full.
constexpr int32_t kCheckCapWithoutPolicy = 94;

void finish_check(UiState& state, const UiServices& services) {
  // Supported with a current workbench, the check finishes as Finished when nothing is missing and
  // as Ready otherwise. Every other result goes to Ready.
  state.progress = 100;
  const bool supported = is_supported(state);
  if (supported && state.workbench_state == InstalledStatus::kCurrent) {
    const bool nothing_missing = components_to_install(state) == 0;
    state.screen = nothing_missing ? Screen::Finished : Screen::Ready;
    state.intro_tick = 0;
    if (!nothing_missing && state.auto_continue) {
      start_action(state, services);
    }
    return;
  }
  state.screen = Screen::Ready;
  // An unsupported system gets no intro animation.
  state.intro_tick = supported ? 0 : kIntroIdle;
  if (state.auto_continue) {
    start_action(state, services);
  }
}

void advance_check(UiState& state, const UiServices& services, bool deciding) {
  const int32_t cap = state.policy_ready ? 100 : kCheckCapWithoutPolicy;
  // Starting from 4 with no policy yet, the bar rises 4, 7, …, 94 and stops there. Once the policy
  // is ready it goes on to 97 and then 100, capped by std::min.
  state.progress = std::min(state.progress + kCheckStep, cap);
  // A pending step may still move the bar, but only a deciding tick finishes the check.
  if (deciding && state.policy_ready && state.progress >= 100) {
    finish_check(state, services);
  }
}

// True when a probe ran and resolved the wait (exit seen, or failure).
bool poll_for_exit(UiState& state, const UiServices& services) {
  const uint32_t before = state.exit_poll_ticks++;
  // The counter runs 0..21 and the probe fires on the 22nd call, when before + 1 reaches
  // kExitProbeInterval.
  if (before + 1 < kExitProbeInterval) {
    return false;
  }
  state.exit_poll_ticks = 0;
  Result<bool> in_use = probe_workbench_in_use(state, services);
  if (!in_use) {
    state.screen = Screen::Failed;
    state.message = std::move(in_use.error());
    return true;
  }
  if (*in_use) {
    // While the workbench is still running, this returns false and the wait continues.
    return false;
  }
  state.screen = Screen::Ready;
  state.message = "已检测到工作台退出，正在自动继续更新。";
  state.intro_tick = is_supported(state) ? 0 : kIntroIdle;
  if (state.auto_continue) {
    start_action(state, services);
  }
  return true;
}

bool advance_intro(UiState& state) {
  // kIntroIdle is larger than kIntroLastTick, so an idle intro never advances.
  if (state.intro_tick > kIntroLastTick) {
    return false;
  }
  ++state.intro_tick;
  // Started at 0, the intro advances 35 times and then returns to idle.
  if (state.intro_tick > kIntroLastTick) {
    state.intro_tick = kIntroIdle;
  }
  return true;
}

}  // namespace

bool tick(UiState& state, const UiServices& services, bool events_applied) {
  const Screen screen = state.screen;
  // Checking and InstallInProgress animate on every tick, so they always repaint.
  bool repaint =
      events_applied || screen == Screen::Checking || screen == Screen::InstallInProgress;
  // While the window waits for a step of its own the screen animates but
  // decides nothing: that waits for the step's result.
  const bool deciding = !state.step;
  switch (screen) {
    case Screen::Checking:
      advance_check(state, services, deciding);
      break;
    case Screen::InstallInProgress:
      state.install_sweep += 5;
      break;
    case Screen::WaitingForExit:
      if (deciding) {
        // The poll is called before the ||, so it runs even when a repaint is already due.
        repaint = poll_for_exit(state, services) || repaint;
      }
      break;
    default:
      break;
  }
  // advance_intro also sits on the left of the ||, so the intro keeps advancing regardless of
  // earlier results.
  repaint = advance_intro(state) || repaint;
  return repaint;
}

AfterTimer on_timer(UiState& state, ReceiverSlot& slot, const UiServices& services) {
  const AfterEvents events = drain_and_apply(state, slot, services);
  if (events == AfterEvents::Quit) {
    return AfterTimer::Quit;
  }
  // Only events that were actually applied force a repaint here. NoneWaiting leaves the decision
  // to the tick.
  return tick(state, services, events == AfterEvents::Applied) ? AfterTimer::Repaint
                                                               : AfterTimer::Unchanged;
}

}  // namespace velmo
