// What every browser test shares: Debian's Chromium, headless, waiting for a run to finish, and a
// click that stops or supersedes a search mid-way.
import type { Browser, Page } from 'playwright-core';
import { launchChromium } from '../scripts/chromium.mjs';

export async function launchBrowser(): Promise<Browser> {
  return (await launchChromium()).browser;
}

/**
 * Waits until the desk is up and the quiet market update it starts with has ended: offline, as the
 * tests let no request leave the desk. That update disables the run button while it lasts, and a
 * click that Playwright aims at the enabled button just as the update begins lands on a disabled
 * one: it resolves without an error and no run starts.
 */
export async function waitForStartUpdate(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'Backtest starten' }).waitFor({ timeout: 60_000 });
  await page.getByTestId('offline-mark').waitFor({ timeout: 60_000 });
}

/** Waits until the result column is busy (if the run starts at all) and then idle again. */
export async function waitForRun(page: Page): Promise<void> {
  const column = page.locator('#desk-ergebnis');
  await column.and(page.locator('[aria-busy=true]')).waitFor({ timeout: 2_000 }).catch(() => undefined);
  await column.and(page.locator('[aria-busy=false]')).waitFor({ timeout: 120_000 });
}

/**
 * Runs `start` (which starts a search) with the page armed to look at the moment the search reports
 * its first backtests: answers the progress text then and whether a button `selector` with the text
 * `text` was on the page; with `click`, the page waits for that button and clicks it in the same
 * moment. Both happen inside the page: a look or a click from outside could arrive after the end of
 * a fast search.
 */
export async function atFirstProgress(
  page: Page,
  start: () => Promise<void>,
  selector: string,
  text: string,
  click: boolean,
): Promise<{ progress: string; button: boolean }> {
  await page.evaluate(
    ([selector, text, click]) => {
      const w = window as unknown as { atProgress?: Promise<{ progress: string; button: boolean }> };
      w.atProgress = new Promise((resolve) => {
        const observer = new MutationObserver(() => {
          const progress = document.querySelector('[data-testid=job-progress]')?.textContent ?? '';
          const button = [...document.querySelectorAll<HTMLButtonElement>(selector as string)].find((b) => b.textContent?.trim() === text);
          if (!/^[1-9]/.test(progress) || (click && !button)) return;
          observer.disconnect();
          if (click) button!.click();
          resolve({ progress, button: !!button });
        });
        observer.observe(document.body, { subtree: true, childList: true, characterData: true });
      });
    },
    [selector, text, click] as const,
  );
  await start();
  return page.evaluate(() => (window as unknown as { atProgress: Promise<{ progress: string; button: boolean }> }).atProgress);
}

/** `atFirstProgress` with the click: answers the progress text seen at the click. */
export async function clickAtFirstProgress(page: Page, start: () => Promise<void>, selector: string, text: string): Promise<string> {
  return (await atFirstProgress(page, start, selector, text, true)).progress;
}

/** A page of the served desk at 1440×900 in German and UTC once its start update has ended;
 * requests leave only to the desk itself, and page errors are collected into `errors`. */
export async function openDesk(browser: Browser, url: string, errors: string[]): Promise<Page> {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, locale: 'de-DE', timezoneId: 'UTC' });
  await context.route('**/*', (route) => (new URL(route.request().url()).hostname === '127.0.0.1' ? route.continue() : route.abort()));
  const page = await context.newPage();
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(url);
  await waitForStartUpdate(page);
  return page;
}
