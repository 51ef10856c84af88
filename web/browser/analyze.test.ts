// The Analyze tab in Debian's Chromium against the built app: marking winners in the trade log,
// reading their entry context and the fitting recipe, applying a tested recipe with its run, and
// the analysis CSV. Requests to the exchanges are refused; the built-in 4-hour data suffices.
import fs from 'node:fs';
import path from 'node:path';
import { type Browser, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { repoDir, serveApp, type ServedApp } from './serveApp';
import { launchBrowser, waitForRun, waitForStartUpdate } from './desk';

const artifacts = path.join(repoDir, 'test-artifacts');

let app: ServedApp;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

const tab = (name: string) => page.locator('[aria-label=Ergebnisbereiche]').getByRole('tab', { name, exact: true });
const analyzePanel = () => page.locator('[data-panel=analyze]');

/** Marks the winners in the trade log and opens the Analyze tab through its button; the count. */
async function markWinnersAndAnalyze(): Promise<number> {
  await tab('Trades').click();
  const log = page.getByTestId('trade-log');
  await log.getByRole('button', { name: 'Alle Gewinner' }).click();
  const count = await log.getByTestId('trade-count').innerText();
  const wins = Number(/(\d+) Wins/.exec(count)?.[1] ?? 0);
  expect(count).toContain(` · ${wins} markiert`);
  await log.getByRole('button', { name: 'Analyze', exact: true }).click();
  await analyzePanel().getByTestId('analyze-view').waitFor({ timeout: 30_000 });
  return wins;
}

describe('the Analyze tab in the browser', () => {
  beforeAll(async () => {
    fs.mkdirSync(artifacts, { recursive: true });
    app = await serveApp();
    browser = await launchBrowser();
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, acceptDownloads: true, locale: 'de-DE', timezoneId: 'UTC' });
    await context.route('**/*', (route) => (new URL(route.request().url()).hostname === '127.0.0.1' ? route.continue() : route.abort()));
    page = await context.newPage();
    page.on('pageerror', (e) => pageErrors.push(e.message));
    await page.goto(app.url);
    await waitForStartUpdate(page);
  });

  afterAll(async () => {
    if (page) await page.screenshot({ path: path.join(artifacts, 'analyze.png'), fullPage: true }).catch(() => undefined);
    await browser?.close();
    await app?.close();
  });

  it('asks for a run first, then offers the learn cards until trades are marked', async () => {
    await tab('Analyze').click();
    await analyzePanel().getByText('Zuerst einen Backtest laufen lassen.').waitFor();
    await page.getByLabel('Timeframe').selectOption('4h');
    await page.getByRole('button', { name: 'Backtest starten' }).click();
    await waitForRun(page);
    await tab('Analyze').click();
    const cards = analyzePanel().locator('[data-slot=learn-card]');
    await expect.poll(() => cards.count()).toBe(6);
    expect(await cards.locator('h3').allInnerTexts()).toEqual([
      'VWAP + ADX',
      'Volume Profile + CVD',
      'Fibonacci + EMA 9',
      'Fib-Pullbacks & Level-Map',
      'Quasimodo (QML)',
      'Fakeout & S/R-Flip',
    ]);
    expect(await analyzePanel().innerText()).toContain('Tutorial 151 Trading Strategies plus VWAP+ADX');
  });

  it('marks the winners and reads their entry context and the fitting recipe', async () => {
    const wins = await markWinnersAndAnalyze();
    expect(wins).toBeGreaterThan(0);
    const view = analyzePanel().getByTestId('analyze-view');
    expect(await view.getByTestId('analyze-count').innerText()).toBe(
      `${wins} markierte Trades · Entry: MACD · RSI · VWAP · CVD · POC/VA · Fib · PA · ATR · ADX`,
    );
    expect(await view.locator('[data-slot=learn-card] button').allInnerTexts()).toEqual(Array(6).fill('Dieses Rezept wählen'));
    const rows = view.getByTestId('analyze-table').locator('tbody tr');
    expect(await rows.count()).toBe(Math.min(wins, 70) + 1);
    const average = view.getByTestId('analyze-average-row');
    expect((await average.locator('td').allInnerTexts()).slice(0, 2)).toEqual(['Ø', String(wins)]);
    expect(await view.getByTestId('analyze-table').innerText()).not.toContain('NaN');

    const card = view.getByTestId('recipe-card');
    await card.waitFor();
    expect(await card.innerText()).toMatch(/Kakushadze & Serur · SSRN 3247865 · Passung \d+ %/);
    const recipeButtons = card.locator('button');
    expect(await recipeButtons.count()).toBe(6);
    // Without a pick the best match is the card and its button is the filled one.
    expect(await recipeButtons.first().getAttribute('data-variant')).toBe('default');
    // "Dieses Rezept wählen" on the Quasimodo card picks that recipe.
    await view.locator('[data-slot=learn-card][data-id=pa_qm]').getByRole('button', { name: 'Dieses Rezept wählen' }).click();
    await expect.poll(() => card.getAttribute('data-id')).toBe('pa_qm');
    expect(await card.textContent()).toContain('Lernkarte'); // shown in upper case
    expect(await card.getByTestId('recipe-patch').innerText()).toContain('PA QM');
  });

  it('downloads the analysis CSV with a byte-order mark', async () => {
    const view = analyzePanel().getByTestId('analyze-view');
    const rows = Number((await view.getByTestId('analyze-count').innerText()).split(' ')[0]);
    const [download] = await Promise.all([page.waitForEvent('download'), view.getByRole('button', { name: 'Analyze CSV' }).click()]);
    expect(download.suggestedFilename()).toBe('lodrin-analyze.csv');
    const file = path.join(artifacts, 'lodrin-analyze.csv');
    await download.saveAs(file);
    const text = fs.readFileSync(file, 'utf8');
    expect(text.startsWith('\uFEFFid;side;entry_time;entry;pnl;')).toBe(true);
    const lines = text.split('\n');
    expect(lines.length).toBe(rows + 2);
    expect(lines.at(-1)!.split(';')).toHaveLength(27);
    expect(lines.at(-1)!.startsWith('AVG;')).toBe(true);
  });

  it('applies the picked recipe after testing it and shows its run', async () => {
    const view = analyzePanel().getByTestId('analyze-view');
    const card = view.getByTestId('recipe-card');
    const picked = card.locator('button').nth(2);
    const pickedLabel = await picked.innerText();
    await picked.click();
    await expect.poll(() => picked.getAttribute('data-variant')).toBe('default');
    const clicked = Date.now();
    await view.getByRole('button', { name: 'Freigeben und anwenden' }).click();
    // The run opens the result tab; the marks of the old result are gone.
    await page.locator('[data-panel=charts][data-shown=true]').waitFor({ timeout: 60_000 });
    console.info(`"Freigeben und anwenden" bis zum Start des Laufs: ${Date.now() - clicked} ms`);
    await waitForRun(page);
    await page.getByTestId('key-figures').waitFor();
    await tab('Trades').click();
    expect(await page.getByTestId('trade-log').getByTestId('trade-count').innerText()).not.toContain('markiert');
    // The message lines stay with the panel and show with the next analysis.
    const wins = await markWinnersAndAnalyze();
    if (wins > 0) {
      const messages = await analyzePanel().getByTestId('analyze-messages').innerText();
      expect(messages).toContain(`Tutorial ${pickedLabel} · Gl. `);
      expect(messages).toMatch(/Freigegeben: \d+ Tests, \d+ Wins \/ \d+ Trades auf der Stichprobe\./);
      expect(messages).toContain('Backtest mit den neuen Werten läuft.');
    }
    expect(pageErrors).toEqual([]);
  });
});
