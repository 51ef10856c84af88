// The Strategies tab in Debian's Chromium against the built app: the catalog's counts, searching,
// the group filter, paging, and taking an entry over into a run. Requests to the exchanges are
// refused (the quiet market update then fails quietly): only the built-in data is needed.
import fs from 'node:fs';
import path from 'node:path';
import { type Browser, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { repoDir, serveApp, type ServedApp } from './serveApp';
import { launchBrowser, waitForRun } from './desk';

const LIBRARY = 30;
const VAULT = (JSON.parse(fs.readFileSync(path.join(repoDir, 'datasets', 'vault.json'), 'utf8')) as unknown[]).length;

let app: ServedApp;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

const browserPanel = () => page.getByTestId('strategies');
const search = () => page.getByTestId('strategies-search');
const cards = () => browserPanel().getByTestId('strategy-card');
const matchCount = () => page.getByTestId('strategies-count').innerText();
const more = () => page.getByTestId('strategies-more');
const tab = (name: string) => page.locator('[aria-label=Ergebnisbereiche]').getByRole('tab', { name, exact: true });
const groupButton = (label: string) => browserPanel().getByRole('button', { name: label, exact: true });
// The matches follow a keystroke or a click in a render of their own; this waits for it.
const settled = () => page.locator('[data-testid=strategies-matches][data-settled=true]').waitFor();
const fill = async (text: string) => {
  await search().fill(text);
  await settled();
};
const click = async (button: ReturnType<typeof more>) => {
  await button.click();
  await settled();
};

describe('the strategies browser', () => {
  beforeAll(async () => {
    app = await serveApp();
    browser = await launchBrowser();
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, locale: 'de-DE', timezoneId: 'UTC' });
    await context.route('**/*', (route) => (new URL(route.request().url()).hostname === '127.0.0.1' ? route.continue() : route.abort()));
    page = await context.newPage();
    page.on('pageerror', (e) => pageErrors.push(e.message));
    await page.goto(app.url);
    await tab('Strategies').click();
    await browserPanel().waitFor();
    await page.getByTestId('strategy-card').first().waitFor(); // the catalog is built in slices
  });

  afterAll(async () => {
    await browser?.close();
    await app?.close();
  });

  it('introduces the catalog with its real counts and shows the first 48 of all entries', async () => {
    expect(await page.getByTestId('strategies-intro').innerText()).toMatch(
      new RegExp(`^${LIBRARY + VAULT} Strategien, davon ${VAULT} aus dem Zurod-Ezora\\. Jede Vault-Datei ist auf`),
    );
    expect(await matchCount()).toBe(`${LIBRARY + VAULT} Treffer`);
    // The first fill draws the cards in view first and the rest a frame later.
    await expect.poll(() => cards().count(), { timeout: 10_000 }).toBe(48);
    expect(await cards().first().getAttribute('data-id')).toBe('btc-hybrid');
    expect(await cards().first().innerText()).toContain('BtcHybrid.py · 1H');
    expect(await groupButton('Alle').getAttribute('aria-pressed')).toBe('true');
  });

  it('pages by 48 and starts again at 48 when the search changes', async () => {
    await click(more());
    await click(more());
    expect(await cards().count()).toBe(144);
    await fill('a');
    expect(await cards().count()).toBe(48);
    await fill('');
    expect(await cards().count()).toBe(48);
    expect(await page.getByTestId('strategies-empty').count()).toBe(0);
  });

  it('searches label, thesis and note literally, in any case, ignoring outer blanks', async () => {
    await fill('  EMACROSS 600 ');
    expect(await matchCount()).toBe('1 Treffer');
    expect(await cards().getAttribute('data-id')).toBe('ema-cross-600');
    await fill('tema-gitter'); // only in MultiMa's note
    expect(await cards().getAttribute('data-id')).toBe('multima');
    await fill('[(*+?');
    expect(await matchCount()).toBe('0 Treffer');
    expect(await cards().count()).toBe(0);
    expect(await page.getByTestId('strategies-empty').innerText()).toBe('Keine Strategie passt zu Suche und Gruppe.');
    expect(await more().count()).toBe(0);
    await fill('');
  });

  it('draws a keystroke\'s matches with its text, before the next task', async () => {
    // No second render of the matches after the typed text: what a keystroke changes is on the page
    // once React's microtask has run, in the keystroke's own task and frame.
    const seen = await page.evaluate(async () => {
      const input = document.querySelector<HTMLInputElement>('[data-testid=strategies-search]')!;
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, 'emacross 600');
      input.dispatchEvent(new Event('input', { bubbles: true }));
      for (let i = 0; i < 3; i++) await Promise.resolve();
      const matches = document.querySelector<HTMLElement>('[data-testid=strategies-matches]')!;
      return {
        count: document.querySelector('[data-testid=strategies-count]')!.textContent,
        settled: matches.dataset.settled,
        ids: [...matches.querySelectorAll('[data-testid=strategy-card]')].map((c) => c.getAttribute('data-id')),
      };
    });
    expect(seen).toEqual({ count: '1 Treffer', settled: 'true', ids: ['ema-cross-600'] });
    await fill('');
  });

  it('"Referenz" lists only the reference entries', async () => {
    await click(groupButton('Referenz'));
    expect(await groupButton('Referenz').getAttribute('aria-pressed')).toBe('true');
    expect(await matchCount()).toBe('2 Treffer');
    expect(await cards().evaluateAll((els) => els.map((e) => e.getAttribute('data-id')))).toEqual(['pattern', 'multima']);
    expect(await more().count()).toBe(0);
  });

  it('"Übernehmen" loads the entry with the current capital and window, runs it and marks its card', async () => {
    const card = cards().filter({ hasText: 'MultiMa' });
    expect(await card.getAttribute('data-active')).toBe('false');
    await card.getByRole('button', { name: 'Übernehmen' }).click();
    await waitForRun(page);
    // The run switches to the result tab and shows the entry's run.
    expect(await tab('Ergebnis').getAttribute('aria-selected')).toBe('true');
    await page.getByTestId('key-figures').waitFor({ timeout: 120_000 });
    expect(await page.getByTestId('window-bars').innerText()).toContain('4H');
    await tab('Strategies').click();
    expect(await card.getAttribute('data-active')).toBe('true');
    expect(await cards().filter({ hasText: 'PatternRecognition' }).getAttribute('data-active')).toBe('false');
  });

  it('opened after the page has built the catalog while idle, shows its cards at once', async () => {
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, locale: 'de-DE', timezoneId: 'UTC' });
    await context.route('**/*', (route) => (new URL(route.request().url()).hostname === '127.0.0.1' ? route.continue() : route.abort()));
    const later = await context.newPage();
    later.on('pageerror', (e) => pageErrors.push(e.message));
    try {
      await later.goto(app.url);
      // The cards are drawn out of sight before the tab is ever opened.
      await later.locator('[data-panel=strategies] [data-testid=strategies-matches][data-settled=true]').waitFor({ state: 'attached', timeout: 60_000 });
      expect(await later.locator('[data-panel=strategies] [data-testid=strategy-card]').count()).toBe(48);
      await later.locator('[aria-label=Ergebnisbereiche]').getByRole('tab', { name: 'Strategies', exact: true }).click();
      expect(await later.getByTestId('strategy-card').first().isVisible()).toBe(true);
      expect(await later.getByTestId('strategies-loading').count()).toBe(0);
      expect(await later.getByTestId('strategies-count').innerText()).toBe(`${LIBRARY + VAULT} Treffer`);
    } finally {
      await context.close();
    }
  });

  it('no uncaught error on the page', () => {
    expect(pageErrors).toEqual([]);
  });
});
