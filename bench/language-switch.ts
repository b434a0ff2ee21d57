// Benchmark: switching the interface language on a board of 200 devices: the whole document
// is translated in place (the boxes included, which are not rebuilt), and the page is laid
// out again.
// Run with `make bench` (inside a private network namespace).
//   target: median switch < 150 ms
import { loadavg } from "node:os";

import { openBoard } from "../tests/support/board_session.ts";
import { buildPaletteBoard } from "./projects.ts";

const DEVICES = 200;
const SWITCHES = 20;
const LANGUAGES = ["en", "de", "es", "zh", "pl"];

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? NaN;
const worst = (values: number[]) => Math.max(...values);

const board = await openBoard({ width: 1920, height: 1080 });
try {
  const page = board.page;
  await buildPaletteBoard(page, DEVICES);
  // The addressing stage shows each box's objects and address fields: the most text per box.
  await page.click('[data-stage="address"]');
  const { spent: times, walks, whole } = await page.evaluate(
    ({ switches, languages }) => {
      const select = document.getElementById("languageSelect") as HTMLSelectElement;
      const spent: number[] = [];
      for (let i = 0; i < switches; ++i) {
        const start = performance.now();
        select.value = languages[i % languages.length]!;
        select.dispatchEvent(new Event("change", { bubbles: true }));
        void document.body.offsetHeight; // style and layout of the switched page
        spent.push(performance.now() - start);
      }
      const walks = performance.getEntriesByName("knx-language-walk").map((e) => e.duration);
      const whole = performance.getEntriesByName("knx-language").map((e) => e.duration);
      return { spent, walks, whole };
    },
    { switches: SWITCHES, languages: LANGUAGES },
  );
  const count = await page.locator(".device").count();
  const texts = await page.evaluate(() => {
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    let n = 0;
    while (walker.nextNode()) n++;
    return n;
  });
  console.log(`language switch on a board of ${count} devices (${texts} text nodes):`);
  console.log(`  of which translating the document nodes: median ${median(walks).toFixed(1)} ms; whole switch before layout: median ${median(whole).toFixed(1)} ms`);
  console.log(`  median ${median(times).toFixed(1)} ms, worst ${worst(times).toFixed(1)} ms over ${times.length} switches (target: median < 150 ms)`);
  // Switches to or from Chinese change the page's text shaping and lay out every text again;
  // those between languages written in Latin letters lay out only the texts they changed.
  const chinese = times.filter((_, i) => [i, i + LANGUAGES.length - 1].some((at) => LANGUAGES[at % LANGUAGES.length] === "zh"));
  const latin = times.filter((_, i) => ![i, i + LANGUAGES.length - 1].some((at) => LANGUAGES[at % LANGUAGES.length] === "zh"));
  console.log(`  between Latin-letter languages: median ${median(latin).toFixed(1)} ms; to or from Chinese: median ${median(chinese).toFixed(1)} ms`);
  console.log(`  load average ${loadavg().map((value) => value.toFixed(2)).join(" ")} (a shared machine reads slower)`);
} finally {
  await board.close();
}
