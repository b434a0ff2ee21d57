// Saving through the browser's own save-file picker (offered by Chromium-based browsers in a
// secure context). Headless Chromium cannot answer a real picker, so the test gives the page a
// picker that writes into memory, as a user's choice would write into the chosen file.
import assert from "node:assert/strict";
import { test } from "node:test";

import type { Page } from "playwright-core";

import { boardSession } from "../support/board_session.ts";

// What the page writes through this picker lands in window.__savedFiles.
const memoryPicker = `
  window.__savedFiles = [];
  window.showSaveFilePicker = async (options) => ({
    name: "Lekcja 2.mfknx",
    createWritable: async () => {
      let text = "";
      return {
        write: async (data) => { text += data; },
        close: async () => { window.__savedFiles.push({ suggested: options.suggestedName, text }); },
        abort: async () => {},
      };
    },
  });
`;

let page: Page;
boardSession({ initScript: memoryPicker }, (session) => (page = session.page));

test("the picker path writes the project document and marks the project saved", async () => {
  await page.click("#loadExample");
  await page.click("#saveProject");
  await page.waitForFunction(() => (window as unknown as { __savedFiles: unknown[] }).__savedFiles.length === 1);
  const [saved] = (await page.evaluate("window.__savedFiles")) as Array<{ suggested: string; text: string }>;
  assert.match(saved!.suggested, /\.mfknx$/);
  const document = JSON.parse(saved!.text);
  assert.equal(document.format, "MFKNX");
  assert.equal(document.devices.length, 8);
  await page.waitForFunction(() => document.getElementById("toast")?.textContent === "Projekt zapisany: Lekcja 2.mfknx");
  assert.equal((await page.textContent("#projectSaveState"))?.trim(), "Projekt zapisany");
});
