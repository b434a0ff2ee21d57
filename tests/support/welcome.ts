// The editor greets every start with its welcome dialog; tests that work on the board close it
// the way a learner does.
import type { Page } from "playwright-core";

export async function closeWelcome(page: Page): Promise<void> {
  const dialog = page.locator("#welcomeDialog");
  if (await dialog.isVisible()) {
    await page.click("#welcomeClose");
    await dialog.waitFor({ state: "hidden" });
  }
}
