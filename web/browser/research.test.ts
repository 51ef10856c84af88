// The searches in Debian's Chromium against the built app: the zero-trade search of a run without
// trades, "Strategie verbessern" publishing its winner with the walk-forward table and the hints,
// a stopped search and a search superseded by a newer run, which never publish. Requests to the
// exchanges are refused; the built-in 4-hour data suffices.
import fs from 'node:fs';
import path from 'node:path';
import { type Browser, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { repoDir, serveApp, type ServedApp } from './serveApp';
import { atFirstProgress, clickAtFirstProgress, launchBrowser, openDesk, waitForRun } from './desk';

const artifacts = path.join(repoDir, 'test-artifacts');

let app: ServedApp;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

const setup = () => page.locator('[data-slot=setup-panel]');
const block = (title: string) => setup().locator(`[data-slot=indicator-block][aria-label="${title}"]`);
const chip = (label: string) => setup().locator('[data-slot=chip]').filter({ has: page.getByRole('button', { name: label, exact: true }) });
const summary = () => page.getByTestId('summary');
const improveCard = () => page.getByTestId('improve-card');
const walkForwardCard = () => page.getByTestId('walk-forward');
const keyFigure = (label: string) =>
  page.locator('[data-testid=key-figures] [data-slot=figure]').filter({ hasText: label }).locator('[data-slot=figure-value]');

/** What a published outcome changes: the summary line, the trade count and the configuration name. */
async function published() {
  return {
    summary: (await summary().count()) > 0 ? await summary().innerText() : null,
    figures: [await keyFigure('Trades / WR').innerText(), await keyFigure('Endkapital').innerText()],
    name: await setup().getByLabel('Preset-Name').inputValue(),
    walkForward: await walkForwardCard().count(),
  };
}

/** Starts Auto-Tune and clicks the button `selector` with the text `text` at its first progress. */
const clickDuringImprove = (selector: string, text: string) => clickAtFirstProgress(page, () => improveCard().click(), selector, text);

describe('the searches in the browser', () => {
  beforeAll(async () => {
    fs.mkdirSync(artifacts, { recursive: true });
    app = await serveApp();
    browser = await launchBrowser();
    page = await openDesk(browser, app.url, pageErrors);
    await page.getByRole('button', { name: 'Backtest starten' }).waitFor({ timeout: 60_000 });
    await page.getByLabel('Timeframe').selectOption('4h');
  });

  afterAll(async () => {
    if (page) await page.screenshot({ path: path.join(artifacts, 'research.png'), fullPage: true }).catch(() => undefined);
    await browser?.close();
    await app?.close();
  });

  it('a run without trades gets the zero-trade search, its summary and the relaxed configuration', async () => {
    await block('EMA Cross').getByRole('switch', { name: 'EMA Cross' }).click();
    expect(await block('EMA Cross').count()).toBe(0);
    await page.getByRole('button', { name: 'Backtest starten' }).click();
    await waitForRun(page);
    const text = await summary().innerText();
    expect(text).toMatch(/^0 Trades → kleinste Werte \(\d+ Tests\): .*EMA Cross an.*\. Jetzt \d+ Trades\.$/);
    const trades = Number(/Jetzt (\d+) Trades/.exec(text)![1]);
    expect(trades).toBeGreaterThan(0);
    expect(await keyFigure('Trades / WR').innerText()).toMatch(new RegExp(`^${trades} · `));
    await block('EMA Cross').waitFor(); // the relaxation switched the cross back on and was adopted
  });

  it('"Strategie verbessern" publishes its winner with the walk-forward table and the hints', async () => {
    // The "TOP" preset on 4h: its winner's tuning hints include some that matter.
    await chip('TOP').getByRole('button', { name: 'TOP', exact: true }).click();
    await waitForRun(page);
    const before = { ...(await published()), hints: await setup().locator('[data-slot=hint-line]').allInnerTexts() };
    expect(before.walkForward).toBe(0);
    // Under way in the worker: progress and the stop button, seen inside the page (a fast search
    // can be over before a look from outside).
    const seen = await atFirstProgress(page, () => improveCard().click(), 'button', 'Abbrechen', false);
    expect(seen.progress).toMatch(/^[\d.]+ \/ [\d.]+ Backtests$/);
    expect(seen.button).toBe(true);
    await waitForRun(page);
    const text = await summary().innerText();
    expect(text).toMatch(/^(Auto-Tune \(\d+ Tests(, Mini-Konto 5–100 USDC)?\): .+\. |Keine bessere Variante unter \d+ Tests\. )Walk-Forward \d+ Fenster · OOS /);

    // 13,970 bars: five walk-forward windows, one table row each.
    const wf = walkForwardCard();
    await wf.waitFor();
    const rows = wf.locator('tbody tr');
    expect(await rows.count()).toBe(5);
    expect(await wf.innerText()).toMatch(/\d\/5 Fenster · Effizienz -?\d+ %/);
    expect(await wf.innerText()).toContain('in ungesehenen Fenstern. Trainingsstrecken zählen nicht.');
    expect(await wf.innerText()).not.toContain('NaN');

    // The hints of the winner: fields of the setup panel carry them, and the legend explains them.
    await setup().locator('[data-slot=hint-legend]').waitFor({ timeout: 30_000 });
    const hints = await setup().locator('[data-slot=hint-line]').allInnerTexts();
    expect(hints.length).toBeGreaterThan(0);
    expect(hints.join('\n')).not.toEqual(before.hints.join('\n')); // the winner's, not the preset's
  });

  it('a stopped search restores the desk as it was and publishes nothing', async () => {
    // Open locks widen Auto-Tune's grids to about a thousand backtests, so a stop lands mid-search.
    const locks = setup().getByRole('button', { name: /Schloss öffnen$/ });
    while ((await locks.count()) > 0) await locks.first().click();
    const before = await published();
    expect(await clickDuringImprove('button', 'Abbrechen')).toMatch(/^[\d.]+ \/ [\d.]+ Backtests$/);
    await page.getByRole('button', { name: 'Backtest starten' }).waitFor();
    expect(await page.getByTestId('job-progress').count()).toBe(0);
    // Whatever the stopped worker would have said, nothing arrives later either.
    await page.waitForTimeout(1_500);
    expect(await published()).toEqual(before);
  });

  it('a search superseded by a newer run never publishes', async () => {
    // Loading a preset starts a run: it takes over from the search.
    await clickDuringImprove('[data-slot=setup-panel] [data-slot=chip] button', 'V2 Regime');
    await waitForRun(page);
    await page.waitForTimeout(1_500);
    const after = await published();
    expect(after.name).toBe('V2 Regime-Adaptive');
    expect(after.summary ?? '').not.toMatch(/^(Auto-Tune|Keine bessere Variante)/);
    expect(after.walkForward).toBe(0);
    expect(await page.getByTestId('job-progress').count()).toBe(0);
    expect(await page.getByRole('button', { name: 'Backtest starten' }).isEnabled()).toBe(true);
  });

  it('no uncaught error on the page', () => {
    expect(pageErrors).toEqual([]);
  });
});
