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
