// The desk over a hostile local storage: every key it reads malformed in its own way, and a browser
// that refuses every write. Requests to the exchanges are refused; only the built-in data is needed.
import { type Browser, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { serveApp, type ServedApp } from './serveApp';
import { launchBrowser, waitForStartUpdate } from './desk';

const SAVE_FAILED = 'Speichern fehlgeschlagen — Browser-Speicher voll';

// Per key a value the desk cannot (or can only partly) read. The one readable saved strategy,
// "Behalten", must survive; everything else falls back to its default.
const HOSTILE: Record<string, string> = {
  'lodrin-saved-strategies': JSON.stringify([{ name: 'Behalten', cfg: { emaFast: 9 } }, 5, null, { name: {}, cfg: 'x' }, []]),
  'lodrin-slots-v1': '{kein json',
  'lodrin-hidden-presets': JSON.stringify({ v2: true }),
  'lodrin-setup-collapsed': 'x'.repeat(2_000_000),
  'lodrin-live-4h': JSON.stringify({ t: ['a'], o: [1] }),
  'lodrin-live-5m': JSON.stringify([{ t: 1704067200, o: 10, h: 9, l: 11, c: 10, v: -1 }]),
  'lodrin-live-1m': 'NaN',
};

let app: ServedApp;
let browser: Browser;
let context: BrowserContext;
let page: Page;
const pageErrors: string[] = [];

describe('the desk over a hostile local storage', () => {
  beforeAll(async () => {
    app = await serveApp();
    browser = await launchBrowser();
    context = await browser.newContext({ viewport: { width: 1440, height: 900 }, locale: 'de-DE', timezoneId: 'UTC' });
    await context.route('**/*', (route) => (new URL(route.request().url()).hostname === '127.0.0.1' ? route.continue() : route.abort()));
    // Before any script of the page: the hostile values, written once (not again on later loads).
    await context.addInitScript((values) => {
      if (sessionStorage.getItem('hostile-written')) return;
      for (const [key, value] of Object.entries(values)) localStorage.setItem(key, value);
      sessionStorage.setItem('hostile-written', '1');
    }, HOSTILE);
    page = await context.newPage();
    page.on('pageerror', (e) => pageErrors.push(e.message));
    await page.goto(app.url);
    await waitForStartUpdate(page);
  });

  afterAll(async () => {
    await browser?.close();
    await app?.close();
  });

  it('starts with defaults for what it cannot read and runs a backtest', async () => {
    await page.getByRole('button', { name: 'Backtest starten' }).click();
    const column = page.locator('#desk-ergebnis');
    await column.and(page.locator('[aria-busy=false]')).waitFor({ timeout: 120_000 });
    expect(await page.getByTestId('error').count()).toBe(0);
    expect(pageErrors).toEqual([]);
  });

  it('keeps the readable strategy when it saves, and says once that a refused save failed', async () => {
    await page.getByRole('button', { name: 'Speichern', exact: true }).click();
    const stored = (await page.evaluate(() =>
      JSON.parse(localStorage.getItem('lodrin-saved-strategies') ?? '[]'),
    )) as unknown[];
    const names = stored.filter((e): e is { name: unknown } => typeof e === 'object' && e !== null).map((e) => e.name);
    expect(names).toContain('Behalten');
    // What this version cannot read is written back as it was stored, not dropped.
    expect(stored).toEqual(expect.arrayContaining([5, null, { name: {}, cfg: 'x' }]));
    await page.evaluate(() => {
      Storage.prototype.setItem = () => {
        throw new DOMException('Der Speicher ist voll.', 'QuotaExceededError');
      };
    });
    await page.getByRole('button', { name: 'Speichern', exact: true }).click();
    await expect.poll(() => page.getByTestId('error').innerText()).toBe(SAVE_FAILED);
    expect(pageErrors).toEqual([]);
  });
});
