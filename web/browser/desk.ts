// What every browser test shares: Debian's Chromium, headless, and waiting for a run to finish.
import { chromium, type Browser, type Page } from 'playwright-core';

export function launchBrowser(): Promise<Browser> {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

/** Waits until the result column is busy (if the run starts at all) and then idle again. */
export async function waitForRun(page: Page): Promise<void> {
  const column = page.locator('#desk-ergebnis');
  await column.and(page.locator('[aria-busy=true]')).waitFor({ timeout: 2_000 }).catch(() => undefined);
  await column.and(page.locator('[aria-busy=false]')).waitFor({ timeout: 120_000 });
}
