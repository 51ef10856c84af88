// The desk in Debian's Chromium against the built app, with both exchanges answered by the local
// stand-in: nothing leaves the machine.
import fs from 'node:fs';
import path from 'node:path';
import { type Browser, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { BaseSeries } from '../src/engine/types';
import { formingOpen, startFakeExchange, walkSeries, type FakeExchange, type FakeMarket } from '../test/fakeExchange';
import { repoDir, serveApp, type ServedApp } from './serveApp';
import { launchBrowser, waitForRun } from './desk';

const artifacts = path.join(repoDir, 'test-artifacts');
const EXCHANGES = new Set(['fapi.binance.com', 'www.okx.com']);
const BUILTIN_END = Date.UTC(2026, 4, 17, 4) / 1000; // last bar of the built-in 4-hour series
const LAG = 2 * 86_400; // the stand-in market starts two days behind the present
const SECONDS: Record<BaseSeries, number> = { '4h': 14_400, '5m': 300, '1m': 60 };
const BASES: BaseSeries[] = ['4h', '5m', '1m'];
const BINANCE_LIMIT = 1500; // candles per Binance page the desk asks for
// The desk's own timing rules, mirrored here so the tests can keep clear of them.
const SNAPSHOT_BURST_MS = 800; // edits closer together form one undo step
const REFRESH_EVERY_MS = 240_000; // the quiet refresh timer
const REFRESH_MIN_GAP_MS = 90_000; // no second timer/visibility refresh within this gap

function marketUpTo(nowSec: number): FakeMarket {
  const last4h = formingOpen('4h', nowSec);
  return {
    bars: {
      '4h': walkSeries('4h', last4h, Math.round((last4h - BUILTIN_END) / 14_400), 5).map((b) => scale(b)),
      '5m': walkSeries('5m', formingOpen('5m', nowSec), 3 * 288, 6).map((b) => scale(b)),
      '1m': walkSeries('1m', formingOpen('1m', nowSec), 1440, 7).map((b) => scale(b)),
    },
    funding: Array.from({ length: 90 }, (_, i) => ({ t: last4h - i * 28_800, rate: 0.0001 })).reverse(),
  };
}
/**
 * The candles of `market` an update takes when the desk's newest candles open at `had`: those
 * after it that have closed by `nowSec` (a forming candle is left for the next update).
 */
function taken(market: FakeMarket, had: Record<BaseSeries, number>, nowSec: number): Record<BaseSeries, number> {
  const count = (base: BaseSeries) =>
    market.bars[base].filter((b) => b.t > had[base] && b.t + SECONDS[base] <= nowSec).length;
  return { '4h': count('4h'), '5m': count('5m'), '1m': count('1m') };
}

/** Open time of the newest candle of `market` closed by `nowSec`, per timeframe. */
function newestClosed(market: FakeMarket, nowSec: number): Record<BaseSeries, number> {
  const last = (base: BaseSeries) =>
    market.bars[base].filter((b) => b.t + SECONDS[base] <= nowSec).at(-1)?.t ?? 0;
  return { '4h': last('4h'), '5m': last('5m'), '1m': last('1m') };
}

const grouped = new Intl.NumberFormat('de-DE');
const two = (n: number) => String(n).padStart(2, '0');
const utcMinute = (sec: number) => {
  const d = new Date(sec * 1000);
  return `${two(d.getUTCDate())}.${two(d.getUTCMonth() + 1)}.${d.getUTCFullYear()}, ${two(d.getUTCHours())}:${two(d.getUTCMinutes())}`;
};

/** The note an update shows after taking `added` candles up to the 4-hour candle at `last4h`. */
function expectedNote(added: Record<BaseSeries, number>, last4h: number): string {
  const parts = BASES.filter((b) => b === '4h' || added[b] > 0).map((b) => `+${grouped.format(added[b])} × ${b === '4h' ? '4H' : b}`);
  return `${parts.join(' · ')} bis ${utcMinute(last4h)} UTC (binance)`;
}

/**
 * The notes an update started at `fromSec` and shown by `toSec` may show: a candle of the
 * stand-in may close in between, so every second at which one closes gives its own note.
 */
function possibleNotes(market: FakeMarket, had: Record<BaseSeries, number>, fromSec: number, toSec: number): string[] {
  const moments = new Set([fromSec, toSec]);
  for (const base of BASES) {
    for (const b of market.bars[base]) {
      const close = b.t + SECONDS[base];
      if (close > fromSec && close <= toSec) moments.add(close);
    }
  }
  const notes = [...moments].map((sec) => expectedNote(taken(market, had, sec), newestClosed(market, sec)['4h']));
  return [...new Set(notes)];
}

/** The stand-in walk starts at 60,000; the built-in series ends near 78,000. */
function scale<T extends { o: number; h: number; l: number; c: number }>(b: T): T {
  const k = 78_137.2 / 60_000;
  return { ...b, o: b.o * k, h: b.h * k, l: b.l * k, c: b.c * k };
}

let app: ServedApp;
let fake: FakeExchange;
/** The market the stand-in holds for the first, quiet update. */
let quietMarket: FakeMarket;
/** When (epoch seconds) the page that asked for the first, quiet update was opened. */
let quietFrom = 0;
/** When (epoch ms) the test last edited the configuration. */
let lastEdit = 0;
let browser: Browser;
let context: BrowserContext;
let page: Page;
const pageErrors: string[] = [];
const outside: string[] = [];
const dataRequests: string[] = [];
const appResponses: { url: string; headers: Record<string, string> }[] = [];

async function forwardToStandIn(context: BrowserContext) {
  await context.route('**/*', async (route) => {
    const url = new URL(route.request().url());
    if (url.hostname === '127.0.0.1') return route.continue();
    if (!EXCHANGES.has(url.host)) {
      outside.push(url.href);
      return route.abort();
    }
    try {
      const answer = await fetch(`${fake.url}${url.pathname}${url.search}`);
      await route.fulfill({
        status: answer.status,
        headers: { 'content-type': 'application/json', 'access-control-allow-origin': '*' },
        body: await answer.text(),
      });
    } catch {
      await route.abort();
    }
  });
}

const keyFigure = (label: string) =>
  page.locator('[data-testid=key-figures] [data-slot=figure]').filter({ hasText: label }).locator('[data-slot=figure-value]');

/** Waits for the run an action just started (if it is not over already) to end. */
/**
 * Makes one configuration edit its own undo step: waits until the last edit lies further back
 * than the grouping window (measured from after that edit landed, so the store saw it earlier).
 */
async function separateEdit(action: () => Promise<unknown>) {
  const wait = lastEdit + SNAPSHOT_BURST_MS + 200 - Date.now();
  if (wait > 0) await page.waitForTimeout(wait);
  await action();
  lastEdit = Date.now();
}

/**
 * Waits until the desk's quiet refresh timer has not fired within the last `sinceMs` and will not
 * fire within the next `aheadMs`, so a step that counts requests or reads an update note is not
 * crossed by a refresh of its own. The timer starts when the desk comes up.
 */
async function clearOfRefreshTimer(sinceMs: number, aheadMs: number) {
  const ready = await page.evaluate(
    () => performance.timeOrigin + (performance.getEntriesByName('lodrin-desk-ready')[0]?.startTime ?? 0),
  );
  const slack = 3_000; // the timer starts just after the mark and may fire late on a busy machine
  for (;;) {
    const elapsed = Date.now() - ready;
    const sinceTick = elapsed >= REFRESH_EVERY_MS ? elapsed % REFRESH_EVERY_MS : Infinity;
    const toTick = REFRESH_EVERY_MS - (elapsed % REFRESH_EVERY_MS);
    if (toTick < aheadMs + slack) await page.waitForTimeout(toTick + sinceMs + slack);
    else if (sinceTick < sinceMs + slack) await page.waitForTimeout(sinceMs + slack - sinceTick);
    else return;
  }
}

/** The text of an element, '' while it is absent. */
async function textOf(locator: ReturnType<Page['locator']>): Promise<string> {
  return (await locator.count()) ? ((await locator.first().textContent()) ?? '') : '';
}

describe('the desk in the browser', () => {
  beforeAll(async () => {
    fs.mkdirSync(artifacts, { recursive: true });
    quietMarket = marketUpTo(Math.floor(Date.now() / 1000) - LAG);
    fake = await startFakeExchange(quietMarket);
    app = await serveApp();
    console.info(`desk served by the ${app.via === 'launcher' ? 'launcher' : 'static test server'} at ${app.url}`);
    browser = await launchBrowser();
    context = await browser.newContext({ viewport: { width: 1440, height: 900 }, acceptDownloads: true, locale: 'de-DE', timezoneId: 'UTC' });
    await forwardToStandIn(context);
    page = await context.newPage();
    page.on('pageerror', (e) => pageErrors.push(e.message));
    page.on('request', (r) => {
      if (r.url().includes('/data/')) dataRequests.push(r.url());
    });
    page.on('response', (r) => {
      if (r.url().startsWith(app.url)) appResponses.push({ url: r.url(), headers: r.headers() });
    });
    quietFrom = Math.floor(Date.now() / 1000);
    await page.goto(app.url);
  });

  afterAll(async () => {
    await browser?.close();
    await app?.close();
    await fake?.close();
  });

  it('starts calm: header, tabs, no result yet, and the first quiet update shows its note', async () => {
    await expect(page.title()).resolves.toBe('Lodrin');
    await page.getByRole('button', { name: 'Backtest starten' }).waitFor();
    await page.getByText('Marktdaten werden geladen …').waitFor();
    expect(await page.getByTestId('window-box').innerText()).toContain('Zeitraum wählen — Backtest startet sofort.');
    expect(await page.getByRole('button', { name: 'Zurück' }).isDisabled()).toBe(true);
    expect(await page.getByRole('button', { name: 'Wiederholen' }).getAttribute('title')).toBe('Wiederholen (Strg+Y)');
    // The count names the bars it counts: the built-in 4-hour series until a run.
    expect(await page.getByTestId('market-line').innerText()).toMatch(/^BTCUSDT Perp · USDC\n13\.970 × 4H · \d{4}\.\d\d\.\d\d$/);
    const tabs = await page.locator('[aria-label=Ergebnisbereiche] [role=tab]').allInnerTexts();
    expect(tabs).toEqual(['Ergebnis', 'Trades', 'Analyze', 'EXPERIMENTAL', 'Rido2Zuzuvadi', 'Strategies', 'Downloads']);
    const note = page.getByTestId('update-note');
    await note.waitFor({ timeout: 60_000 });
    // The desk had nothing after its built-in series, and the stand-in lies two days back, so
    // every candle it holds is new and closed.
    const builtIn = { '4h': BUILTIN_END, '5m': BUILTIN_END, '1m': BUILTIN_END };
    const added = taken(quietMarket, builtIn, quietFrom);
    expect(added).toEqual({ '4h': quietMarket.bars['4h'].length, '5m': quietMarket.bars['5m'].length, '1m': quietMarket.bars['1m'].length });
    expect(await note.innerText()).toMatch(/^\+[\d.]+ × 4H · \+[\d.]+ × 5m · \+[\d.]+ × 1m bis \d\d\.\d\d\.\d{4}, \d\d:\d\d UTC \(binance\)$/);
    expect(await note.innerText()).toBe(expectedNote(added, quietMarket.bars['4h'].at(-1)!.t));
    // One update, paging forward through the 4-hour candles once.
    expect(fake.count('binance', 'klines', '4h')).toBe(Math.floor(added['4h'] / BINANCE_LIMIT) + 1);
  });

  it('runs a 4-hour backtest and shows the key figures', async () => {
    await separateEdit(() => page.getByLabel('Timeframe').selectOption('4h'));
    await page.getByRole('button', { name: 'Backtest starten' }).click();
    await waitForRun(page);
    await page.getByTestId('key-figures').waitFor();
    const labels = await page.locator('[data-testid=key-figures] [data-slot=figure] > div:first-child').allInnerTexts();
    expect(labels.map((l) => l.toUpperCase())).toEqual(
      ['Endkapital', 'Total Return', 'CAGR', 'Max Drawdown', 'Sharpe', 'Profit Factor', 'Trades / WR', 'Wins / Loss', 'Long / Short'].map((l) => l.toUpperCase()),
    );
    expect(await keyFigure('Endkapital').innerText()).toMatch(/^\u2212?[\d.]+(,\d\d)? USDC$/);
    expect(await keyFigure('Total Return').innerText()).toMatch(/^[+\u2212]\d+\.\d%$/);
    expect(await keyFigure('Trades / WR').innerText()).toMatch(/^\d+ · \d+\.\d%$/);
    expect(await page.getByTestId('position-line').innerText()).toBe(
      'Isolated 5 USDC × 40× = 200 USDC Notional je Trade · TP 0,75% ≈ 1,50 USDC vor Fees. Size compoundet nicht mit dem Konto.',
    );
    expect(await page.getByTestId('window-bars').innerText()).toMatch(/^[\d.]+ Kerzen · 4H · letzte Kerze \d\d\.\d\d\.\d{4}, \d\d:\d\d UTC$/);
    await page.getByTestId('equity-chart').locator('.recharts-line').first().waitFor();
    expect(await page.getByTestId('improve-card').isDisabled()).toBe(false); // Auto-Tune is offered once a result stands
  });

  it('choosing "1 Jahr" in the window box starts a run at once', async () => {
    const before = await page.getByTestId('window-span').innerText();
    // Edits within 800 ms of each other make one undo step; this one is an edit of its own.
    await separateEdit(() => page.getByTestId('window-select').getByLabel('Zeitraum').selectOption('1y'));
    await page.getByTestId('window-span').filter({ hasNotText: before }).waitFor({ timeout: 60_000 });
    await waitForRun(page);
    expect(await page.getByTestId('window-span').innerText()).toMatch(/ UTC · 1\.0 J$/);
  });

  it('undoes and redoes with the keys, also inside a text field', async () => {
    const timeframe = page.getByLabel('Timeframe');
    const windowSelect = page.getByTestId('window-select').getByLabel('Zeitraum');
    const press = async (keys: string) => {
      await page.keyboard.press(keys);
      await waitForRun(page);
    };
    const settled = { timeout: 30_000 };
    // History: 15m/all, then 4h/all (the timeframe edit), now 4h/1y (the window edit).
    await press('Control+z');
    await expect.poll(() => windowSelect.inputValue(), settled).toBe('all');
    expect(await timeframe.inputValue()).toBe('4h');
    await press('Control+Shift+Z');
    await expect.poll(() => windowSelect.inputValue(), settled).toBe('1y');
    await press('Control+z');
    await press('Control+z');
    await expect.poll(() => timeframe.inputValue(), settled).toBe('15m');
    await expect.poll(() => windowSelect.inputValue(), settled).toBe('all');
    await press('Control+y');
    await expect.poll(() => timeframe.inputValue(), settled).toBe('4h');
    await timeframe.focus();
    await press('Control+z');
    await expect.poll(() => timeframe.inputValue(), settled).toBe('15m');
    await waitForRun(page);
    expect(await page.getByRole('button', { name: 'Zurück' }).isDisabled()).toBe(true);

    // Two edits in the same moment (as when typing) are one step: one undo takes back both.
    const others = await timeframe.evaluate((el: HTMLSelectElement) =>
      [...el.options].map((o) => o.value).filter((v) => v !== '15m'),
    );
    expect(others.length).toBeGreaterThanOrEqual(2);
    await timeframe.evaluate((el: HTMLSelectElement, values: string[]) => {
      for (const value of values) {
        el.value = value;
        el.dispatchEvent(new Event('change', { bubbles: true }));
      }
    }, others.slice(0, 2));
    lastEdit = Date.now();
    await expect.poll(() => timeframe.inputValue(), settled).toBe(others[1]);
    await waitForRun(page);
    await press('Control+z');
    await expect.poll(() => timeframe.inputValue(), settled).toBe('15m');
    await waitForRun(page);
    expect(await page.getByRole('button', { name: 'Zurück' }).isDisabled()).toBe(true);
  });

  it('runs on 15m, loading the 5-minute file', async () => {
    // A risk-mode account of 1,000 USDC: the cleared 5 USDC fixed margin stops trading after its
    // first losses, and the trade log below needs more than one page. Sizing follows the leverage lock.
    const setup = page.locator('[data-slot=setup-panel]');
    await setup.getByRole('button', { name: 'Kapital USDC Schloss öffnen' }).click();
    await setup.getByRole('button', { name: 'Max Leverage Schloss öffnen' }).click();
    const capital = setup.locator('[data-slot=number-field][data-key=capital] input');
    await capital.click();
    await capital.press('Control+a');
    await capital.pressSequentially('1000');
    await capital.blur();
    await setup.getByRole('switch', { name: 'Size = Kapital × Hebel' }).click();
    expect(await setup.getByRole('switch', { name: 'Size = Kapital × Hebel' }).getAttribute('aria-checked')).toBe('false');
    await page.getByRole('button', { name: 'Backtest starten' }).click();
    await waitForRun(page);
    expect(dataRequests.some((u) => u.endsWith('/data/btcusdt-5m.bin.gz'))).toBe(true);
    expect(await page.getByTestId('error').count()).toBe(0);
    expect(await page.getByTestId('window-bars').innerText()).toContain(' · 15M · ');
    await page.screenshot({ path: path.join(artifacts, 'desk-result-1440x900.png') });
    await page.getByTestId('equity-chart').scrollIntoViewIfNeeded();
    await page.screenshot({ path: path.join(artifacts, 'desk-charts-1440x900.png') });
    await page.evaluate(() => document.getElementById('desk-ergebnis')?.scrollTo(0, 0));
  });

  it('the launcher marks every answer, and the desk still loads its script, engine and data', async () => {
    if (app.via !== 'launcher') return;
    const kinds = ['/', '.js', '.wasm', '/data/btcusdt-5m.bin.gz'];
    for (const kind of kinds) expect(appResponses.some((r) => r.url.endsWith(kind)), kind).toBe(true);
    for (const r of appResponses) {
      expect(r.headers['x-content-type-options'], r.url).toBe('nosniff');
      expect(r.headers['content-security-policy'], r.url).toBe("frame-ancestors 'none'");
      expect(r.headers['referrer-policy'], r.url).toBe('no-referrer');
    }
  });

  it('pages and sorts the trade log', async () => {
    await page.locator('[aria-label=Ergebnisbereiche]').getByRole('tab', { name: 'Trades' }).click();
    const log = page.getByTestId('trade-log');
    await log.waitFor();
    const count = Number((await page.getByTestId('trade-count').innerText()).split(' ')[0].replaceAll('.', ''));
    expect(count).toBeGreaterThan(70);
    expect(await log.locator('tbody tr').count()).toBe(70);
    const pager = log.locator('[data-slot=pager]').first();
    expect(await pager.innerText()).toContain(`1–70 von ${new Intl.NumberFormat('de-DE').format(count)}`);
    await pager.getByRole('button', { name: 'Nächste Seite' }).click();
    expect(await pager.innerText()).toContain('71–');

    await log.getByRole('button', { name: /^PnL\s*↕$/ }).click();
    expect(await pager.innerText()).toContain('1–70');
    const pnl = async () =>
      (await log.locator('tbody tr td:nth-child(8)').allInnerTexts()).map((s) =>
        Number(s.replace(' USDC', '').replaceAll('.', '').replace(',', '.').replace('\u2212', '-')),
      );
    const desc = await pnl();
    expect(desc).toEqual([...desc].sort((a, b) => b - a));
    await log.getByRole('button', { name: /^PnL\s*↓$/ }).click();
    const asc = await pnl();
    expect(asc).toEqual([...asc].sort((a, b) => a - b));

    await log.getByRole('button', { name: 'Alle Gewinner' }).click();
    expect(await page.getByTestId('trade-count').innerText()).toMatch(/ · \d+ markiert$/);
    await log.getByRole('button', { name: 'Auswahl weg' }).click();
    await log.getByLabel('Alle sichtbaren').check();
    expect(await page.getByTestId('trade-count').innerText()).toMatch(/ · 70 markiert$/);
    await page.screenshot({ path: path.join(artifacts, 'desk-trades-1440x900.png') });
  });

  it('downloads the trades as lodrin-trades.csv', async () => {
    const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'CSV' }).click()]);
    expect(download.suggestedFilename()).toBe('lodrin-trades.csv');
    const file = await download.path();
    const text = fs.readFileSync(file!, 'utf8');
    const lines = text.split('\n');
    expect(lines[0]).toBe('side,entry_time,exit_time,entry,exit,notional,pnl,pnl_pct,r,reason');
    expect(lines[1]).toMatch(/^(long|short),\d{4}-\d\d-\d\dT\d\d:\d\d:00\.000Z,\d{4}-\d\d-\d\dT\d\d:\d\d:00\.000Z,[\d.]+,[\d.]+,\d+\.\d\d,-?\d+\.\d\d,-?\d+\.\d{3},-?\d+\.\d{3},[a-z_]+$/);
    expect(text.endsWith('\n')).toBe(false);
    const count = Number((await page.getByTestId('trade-count').innerText()).split(' ')[0].replaceAll('.', ''));
    expect(lines.length).toBe(count + 1);
  });

  it('a loud update adds the new bars, reruns and shows the note', async () => {
    // A timer refresh meeting the new market first would take the bars this update should add.
    await clearOfRefreshTimer(0, 60_000);
    const update = page.getByRole('button', { name: 'Update', exact: true });
    await update.and(page.locator(':enabled')).waitFor({ timeout: 120_000 });
    const loudMarket = marketUpTo(Math.floor(Date.now() / 1000));
    fake.market = loudMarket;
    const before = await textOf(page.getByTestId('update-note'));
    const from = Math.floor(Date.now() / 1000);
    await update.click();
    await expect.poll(() => textOf(page.getByTestId('update-note')), { timeout: 60_000 }).not.toBe(before);
    const to = Math.ceil(Date.now() / 1000);
    await waitForRun(page);
    const note = await textOf(page.getByTestId('update-note'));
    expect(note).toMatch(/^\+[\d.]+ × 4H · \+[\d.]+ × 5m · \+[\d.]+ × 1m bis \d\d\.\d\d\.\d{4}, \d\d:\d\d UTC \(binance\)$/);
    // The desk holds every candle of the quiet market; the new one adds the later closed ones.
    expect(possibleNotes(loudMarket, newestClosed(quietMarket, quietFrom), from, to)).toContain(note);
    expect(await page.locator('[data-panel=charts]').isVisible()).toBe(true);
    expect(await page.getByTestId('error').count()).toBe(0);
  }, 300_000);

  it('scrolls the result column to its top when a run starts or ends', async () => {
    await page.locator('[aria-label=Ergebnisbereiche]').getByRole('tab', { name: 'Ergebnis' }).click();
    const column = page.locator('#desk-ergebnis');
    await column.evaluate((el) => el.scrollTo(0, 600));
    expect(await column.evaluate((el) => el.scrollTop)).toBeGreaterThan(0);
    await page.getByRole('button', { name: 'Backtest starten' }).click();
    await waitForRun(page);
    await expect.poll(() => column.evaluate((el) => el.scrollTop), { timeout: 10_000 }).toBe(0);
  });

  it('a return to the page refreshes quietly, at most once in 90 seconds', async () => {
    const asked = () => fake.count('binance', 'klines', '4h') + fake.count('okx', 'candles', '4h');
    // Only the refreshes of the timer and of returns are spaced; keep clear of the timer's.
    await clearOfRefreshTimer(REFRESH_MIN_GAP_MS, 5_000);
    await page.getByRole('button', { name: 'Update', exact: true }).and(page.locator(':enabled')).waitFor({ timeout: 120_000 });
    const before = asked();
    const becomeVisible = () => page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
    await becomeVisible();
    await expect.poll(asked, { timeout: 30_000 }).toBeGreaterThan(before);
    await page.locator('#desk-ergebnis').and(page.locator('[aria-busy=false]')).waitFor({ timeout: 120_000 });
    await page.getByRole('button', { name: 'Update', exact: true }).and(page.locator(':enabled')).waitFor({ timeout: 120_000 });
    const after = asked();
    await becomeVisible();
    await page.waitForTimeout(500);
    expect(asked()).toBe(after);
  }, 300_000);

  it('collapses the settings to a 44 px strip and back', async () => {
    const column = page.getByTestId('settings-column');
    await page.getByRole('button', { name: 'Einstellungen einklappen' }).click();
    await expect.poll(() => column.evaluate((el) => el.getBoundingClientRect().width), { timeout: 10_000 }).toBe(44);
    expect(await page.getByLabel('Timeframe').isVisible()).toBe(false);
    await page.getByRole('button', { name: 'Einstellungen einblenden' }).click();
    await expect.poll(() => column.evaluate((el) => el.getBoundingClientRect().width), { timeout: 10_000 }).toBe(340);
  });

  it('looks right on a phone', async () => {
    await page.setViewportSize({ width: 390, height: 844 });
    await page.locator('[aria-label=Bereiche]').getByRole('tab', { name: 'Ergebnis' }).click();
    await page.evaluate(() => window.scrollTo(0, 0));
    // Charts drawn at the wide layout must not hold the column at their old width.
    expect(await page.evaluate(() => document.documentElement.scrollWidth)).toBe(390);
    await page.screenshot({ path: path.join(artifacts, 'desk-result-390x844.png') });
    expect(await page.getByTestId('settings-column').isVisible()).toBe(false);
    await page.locator('[aria-label=Bereiche]').getByRole('tab', { name: 'Setup' }).click();
    expect(await page.getByTestId('settings-column').isVisible()).toBe(true);
    await page.setViewportSize({ width: 1440, height: 900 });
  });

  it('every button has a name, nothing failed and no request left the machine', async () => {
    const unnamed = await page.evaluate(() =>
      [...document.querySelectorAll('button')]
        .filter((b) => !(b.getAttribute('aria-label') || b.textContent?.trim()))
        .map((b) => b.outerHTML.slice(0, 80)),
    );
    expect(unnamed).toEqual([]);
    expect(pageErrors).toEqual([]);
    expect(outside).toEqual([]);
  });
});
