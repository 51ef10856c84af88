// The desk in Debian's Chromium against the built app, with both exchanges answered by the local
// stand-in: nothing leaves the machine.
import fs from 'node:fs';
import path from 'node:path';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { formingOpen, startFakeExchange, walkSeries, type FakeExchange, type FakeMarket } from '../test/fakeExchange';
import { repoDir, serveApp, type ServedApp } from './serveApp';

const artifacts = path.join(repoDir, 'test-artifacts');
const EXCHANGES = new Set(['fapi.binance.com', 'www.okx.com']);
const BUILTIN_END = Date.UTC(2026, 4, 17, 4) / 1000; // last bar of the built-in 4-hour series
const LAG = 2 * 86_400; // the stand-in market starts two days behind the present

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
/** The stand-in walk starts at 60,000; the built-in series ends near 78,000. */
function scale<T extends { o: number; h: number; l: number; c: number }>(b: T): T {
  const k = 78_137.2 / 60_000;
  return { ...b, o: b.o * k, h: b.h * k, l: b.l * k, c: b.c * k };
}

let app: ServedApp;
let fake: FakeExchange;
let browser: Browser;
let context: BrowserContext;
let page: Page;
const pageErrors: string[] = [];
const outside: string[] = [];
const dataRequests: string[] = [];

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
async function waitForRun() {
  const column = page.locator('#desk-ergebnis');
  await column.and(page.locator('[aria-busy=true]')).waitFor({ timeout: 2_000 }).catch(() => undefined);
  await column.and(page.locator('[aria-busy=false]')).waitFor({ timeout: 120_000 });
}

/** The text of an element, '' while it is absent. */
async function textOf(locator: ReturnType<Page['locator']>): Promise<string> {
  return (await locator.count()) ? ((await locator.first().textContent()) ?? '') : '';
}

describe('the desk in the browser', () => {
  beforeAll(async () => {
    fs.mkdirSync(artifacts, { recursive: true });
    fake = await startFakeExchange(marketUpTo(Math.floor(Date.now() / 1000) - LAG));
    app = await serveApp();
    console.info(`desk served by the ${app.via === 'launcher' ? 'launcher' : 'static test server'} at ${app.url}`);
    browser = await chromium.launch({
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
    context = await browser.newContext({ viewport: { width: 1440, height: 900 }, acceptDownloads: true, locale: 'de-DE', timezoneId: 'UTC' });
    await forwardToStandIn(context);
    page = await context.newPage();
    page.on('pageerror', (e) => pageErrors.push(e.message));
    page.on('request', (r) => {
      if (r.url().includes('/data/')) dataRequests.push(r.url());
    });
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
    expect(await page.getByTestId('market-line').innerText()).toMatch(/^BTCUSDT Perp · USDC\n[\d.]+ × 15M · \d{4}\.\d\d\.\d\d$/);
    const tabs = await page.locator('[aria-label=Ergebnisbereiche] [role=tab]').allInnerTexts();
    expect(tabs).toEqual(['Ergebnis', 'Trades', 'Analyze', 'EXPERIMENTAL', 'Rido2Zuzuvadi', 'Strategies', 'Downloads']);
    const note = page.getByTestId('update-note');
    await note.waitFor({ timeout: 30_000 });
    expect(await note.innerText()).toMatch(/^\+1\.2\d\d × 4H · \+86\d × 5m · \+1\.4\d\d × 1m bis \d\d\.\d\d\.\d{4}, \d\d:\d\d UTC \(binance\)$/);
    expect(fake.count('binance', 'klines', '4h')).toBe(1);
  });

  it('runs a 4-hour backtest and shows the key figures', async () => {
    await page.getByLabel('Timeframe').selectOption('4h');
    await page.getByRole('button', { name: 'Backtest starten' }).click();
    await waitForRun();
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
    expect(await page.getByTestId('improve-card').isDisabled()).toBe(true);
  });

  it('choosing "1 Jahr" in the window box starts a run at once', async () => {
    const before = await page.getByTestId('window-span').innerText();
    // Edits within 800 ms of each other make one undo step; this one is an edit of its own.
    await page.waitForTimeout(900);
    await page.getByTestId('window-select').getByLabel('Zeitraum').selectOption('1y');
    await page.getByTestId('window-span').filter({ hasNotText: before }).waitFor({ timeout: 60_000 });
    await waitForRun();
    expect(await page.getByTestId('window-span').innerText()).toMatch(/ UTC · 1\.0 J$/);
  });

  it('undoes and redoes with the keys, also inside a text field', async () => {
    const timeframe = page.getByLabel('Timeframe');
    const windowSelect = page.getByTestId('window-select').getByLabel('Zeitraum');
    const press = async (keys: string) => {
      await page.keyboard.press(keys);
      await waitForRun();
    };
    await press('Control+z');
    await expect.poll(() => windowSelect.inputValue()).toBe('all');
    expect(await timeframe.inputValue()).toBe('4h');
    await press('Control+Shift+Z');
    await expect.poll(() => windowSelect.inputValue()).toBe('1y');
    await press('Control+z');
    await press('Control+z');
    await expect.poll(() => timeframe.inputValue()).toBe('15m');
    await press('Control+y');
    await expect.poll(() => timeframe.inputValue()).toBe('4h');
    await timeframe.focus();
    await press('Control+z');
    await expect.poll(() => timeframe.inputValue()).toBe('15m');
    await waitForRun();
  });

  it('runs on 15m, loading the 5-minute file', async () => {
    await page.getByRole('button', { name: 'Backtest starten' }).click();
    await waitForRun();
    expect(dataRequests.some((u) => u.endsWith('/data/btcusdt-5m.bin.gz'))).toBe(true);
    expect(await page.getByTestId('error').count()).toBe(0);
    expect(await page.getByTestId('window-bars').innerText()).toContain(' · 15M · ');
    await page.screenshot({ path: path.join(artifacts, 'desk-result-1440x900.png') });
    await page.getByTestId('equity-chart').scrollIntoViewIfNeeded();
    await page.screenshot({ path: path.join(artifacts, 'desk-charts-1440x900.png') });
    await page.evaluate(() => document.getElementById('desk-ergebnis')?.scrollTo(0, 0));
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
    fake.market = marketUpTo(Math.floor(Date.now() / 1000));
    const before = await textOf(page.getByTestId('update-note'));
    await page.getByRole('button', { name: 'Update', exact: true }).click();
    await expect.poll(() => textOf(page.getByTestId('update-note')), { timeout: 60_000 }).not.toBe(before);
    await waitForRun();
    const note = await textOf(page.getByTestId('update-note'));
    expect(note).toMatch(/^\+1[123] × 4H · \+57\d × 5m · \+1\.4\d\d × 1m bis \d\d\.\d\d\.\d{4}, \d\d:\d\d UTC \(binance\)$/);
    expect(await page.locator('[data-panel=charts]').isVisible()).toBe(true);
    expect(await page.getByTestId('error').count()).toBe(0);
  });

  it('scrolls the result column to its top when a run starts or ends', async () => {
    await page.locator('[aria-label=Ergebnisbereiche]').getByRole('tab', { name: 'Ergebnis' }).click();
    const column = page.locator('#desk-ergebnis');
    await column.evaluate((el) => el.scrollTo(0, 600));
    expect(await column.evaluate((el) => el.scrollTop)).toBeGreaterThan(0);
    await page.getByRole('button', { name: 'Backtest starten' }).click();
    await waitForRun();
    await expect.poll(() => column.evaluate((el) => el.scrollTop)).toBe(0);
  });

  it('a return to the page refreshes quietly, at most once in 90 seconds', async () => {
    const asked = () => fake.count('binance', 'klines', '4h') + fake.count('okx', 'candles', '4h');
    const before = asked();
    const becomeVisible = () => page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
    await becomeVisible();
    await expect.poll(asked).toBeGreaterThan(before);
    await page.locator('#desk-ergebnis').and(page.locator('[aria-busy=false]')).waitFor();
    await page.getByRole('button', { name: 'Update', exact: true }).and(page.locator(':enabled')).waitFor();
    const after = asked();
    await becomeVisible();
    await page.waitForTimeout(500);
    expect(asked()).toBe(after);
  });

  it('collapses the settings to a 44 px strip and back', async () => {
    const column = page.getByTestId('settings-column');
    await page.getByRole('button', { name: 'Einstellungen einklappen' }).click();
    await expect.poll(() => column.evaluate((el) => el.getBoundingClientRect().width)).toBe(44);
    expect(await page.getByLabel('Timeframe').isVisible()).toBe(false);
    await page.getByRole('button', { name: 'Einstellungen einblenden' }).click();
    await expect.poll(() => column.evaluate((el) => el.getBoundingClientRect().width)).toBe(340);
  });

  it('looks right on a phone', async () => {
    await page.setViewportSize({ width: 390, height: 844 });
    await page.locator('[aria-label=Bereiche]').getByRole('tab', { name: 'Ergebnis' }).click();
    await page.evaluate(() => window.scrollTo(0, 0));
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
