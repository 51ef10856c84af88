// Debian's Chromium, headless, driven by playwright-core (no browser download). Playwright gives
// every launch a fresh, empty profile of its own.
import { chromium } from 'playwright-core';

export async function launchChromium() {
  const browser = await chromium.launch({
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
  return { browser, close: () => browser.close() };
}

/** A page of 1440 × 900 on the served desk, every request off the machine refused, once the store is usable. */
export async function openDesk(browser, url) {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  page.on('pageerror', (e) => console.error(`page error: ${e.message}`));
  await page.route('**/*', (route) => (new URL(route.request().url()).hostname === '127.0.0.1' ? route.continue() : route.abort()));
  await page.goto(url);
  await page.waitForFunction(() => performance.getEntriesByName('lodrin-desk-ready').length > 0, null, { timeout: 60000 });
  return page;
}
