// What every browser test shares: Debian's Chromium, headless, and waiting for a run to finish.
import type { Browser, Page } from 'playwright-core';
import { launchChromium } from '../scripts/chromium.mjs';

export async function launchBrowser(): Promise<Browser> {
  return (await launchChromium()).browser;
}

/** Waits until the result column is busy (if the run starts at all) and then idle again. */
export async function waitForRun(page: Page): Promise<void> {
  const column = page.locator('#desk-ergebnis');
  await column.and(page.locator('[aria-busy=true]')).waitFor({ timeout: 2_000 }).catch(() => undefined);
  await column.and(page.locator('[aria-busy=false]')).waitFor({ timeout: 120_000 });
}
