// Connects the simulation clock to the browser: the page's only use of the browser's own
// timers is this one 16 ms ticker (and the host's heartbeat, which starts before any page
// script). Pausing also holds every running style animation of the document.
import { SCHEDULER_PERIOD_MS, SimulationClock } from "../devices/sim_clock.ts";

export function startBrowserClock(): SimulationClock {
  const clock = new SimulationClock({ monotonic: () => performance.now(), wallClock: () => Date.now() });
  window.setInterval(() => clock.tick(), SCHEDULER_PERIOD_MS);
  let held: Animation[] = [];
  clock.onPauseChange((paused) => {
    document.documentElement.classList.toggle("simFrozen", paused);
    if (paused) {
      held = document.getAnimations().filter((animation) => animation.playState === "running");
      for (const animation of held) animation.pause();
    } else {
      for (const animation of held) animation.play();
      held = [];
    }
  });
  return clock;
}
