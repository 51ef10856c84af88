// The result tab's price chart, lookahead badge and pinned run in Debian's Chromium against the
// built app: a run, a trade row that centres the chart on its trade, pinning, a changed field and
// the comparison, the pin across a reload, and a stored pin of an older format. The exchanges are
// refused; the built-in 4-hour data suffices.
import fs from 'node:fs';
import path from 'node:path';
import { type Browser, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { repoDir, serveApp, type ServedApp } from './serveApp';
import { launchBrowser, openDesk, waitForStartUpdate } from './desk';

const artifacts = path.join(repoDir, 'test-artifacts');
const PIN_KEY = 'lodrin-pinned-run';

let app: ServedApp;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

const tab = (name: string) => page.locator('[aria-label=Ergebnisbereiche]').getByRole('tab', { name, exact: true });

/** Waits for the run an action started to publish. */
async function settle() {
  const column = page.locator('#desk-ergebnis');
  await column.and(page.locator('[aria-busy=true]')).waitFor({ timeout: 2_000 }).catch(() => undefined);
  await column.and(page.locator('[aria-busy=false]')).waitFor({ timeout: 120_000 });
}

async function run() {
  await page.getByRole('button', { name: 'Backtest starten' }).click();
  await settle();
}

/** The span of bar times the chart shows, from its data-visible attribute. */
async function visibleSpan(): Promise<[number, number]> {
  const text = (await page.getByTestId('price-chart').getAttribute('data-visible')) ?? '';
  const [from, to] = text.split('-').map(Number);
  return [from, to];
}

describe('price chart, lookahead check and pinned run in the browser', () => {
  beforeAll(async () => {
    fs.mkdirSync(artifacts, { recursive: true });
    app = await serveApp();
    browser = await launchBrowser();
    page = await openDesk(browser, app.url, pageErrors);
  });

  afterAll(async () => {
    await browser?.close();
    await app?.close();
  });

  it('draws the run and finds no lookahead', async () => {
    await page.getByLabel('Timeframe').selectOption('4h');
    await run();
    const chart = page.getByTestId('price-chart');
    await chart.locator('canvas').first().waitFor();
    await expect.poll(() => page.getByTestId('lookahead-badge').getAttribute('data-state'), { timeout: 60_000 }).toBe('clean');
    expect(await page.getByTestId('lookahead-badge').innerText()).toMatch(/Kein Vorgriff gefunden \(\d+ Schnitte?\)/);
    // The chart opens on the newest bars.
    const [, to] = await visibleSpan();
    expect(to).toBe(Date.UTC(2026, 4, 17, 4) / 1000);
  });

  it('centres the chart on a trade clicked in the log and highlights it', async () => {
    await tab('Trades').click();
    const row = page.locator('tr[data-trade]').first();
    const id = (await row.getAttribute('data-trade'))!;
    const entryTime = Number(id.split('-')[0]);
    await row.locator('td').nth(3).click();
    await expect.poll(() => tab('Ergebnis').getAttribute('aria-selected')).toBe('true');
    await expect.poll(async () => {
      const [from, to] = await visibleSpan();
      return from < entryTime && entryTime < to && to - from < 400 * 14_400;
    }).toBe(true);
    expect(await page.getByTestId('price-chart-focus').innerText()).toMatch(/^(LONG|SHORT) /);
    const card = page.getByTestId('price-chart-card');
    await card.scrollIntoViewIfNeeded();
    await card.screenshot({ path: path.join(artifacts, 'price-chart-focus.png') });
    // The log keeps the row highlighted.
    await tab('Trades').click();
    expect(await page.locator(`tr[data-trade="${id}"]`).getAttribute('aria-selected')).toBe('true');
    // Its mark box still only marks.
    await page.locator(`tr[data-trade="${id}"] input[type=checkbox]`).click();
    expect(await tab('Trades').getAttribute('aria-selected')).toBe('true');
    await tab('Ergebnis').click();
  });

  it('pins the run, and a changed run shows its deltas and the pinned curve', async () => {
    await page.getByTestId('pin-run').click();
    const deltas = page.getByTestId('pin-deltas');
    expect(await deltas.innerText()).toContain('Trades\n+0');
    const stored = JSON.parse((await page.evaluate((k) => localStorage.getItem(k), PIN_KEY))!);
    expect(stored.v).toBe(1);
    expect(stored.curve.length).toBeGreaterThan(10);

    const fast = page.getByLabel('EMA schnell', { exact: true });
    await fast.fill(String(Number(await fast.inputValue()) + 12));
    await fast.press('Tab');
    await run();
    const text = await deltas.innerText();
    expect(text).toMatch(/Total Return\n[+−]\d/);
    // The charts take a new result a moment after the figures.
    await page.getByTestId('equity-chart').locator('path[stroke-dasharray="4 3"]').waitFor();
    expect(await page.getByTestId('equity-chart').locator('path[stroke-dasharray="4 3"]').count()).toBe(1);
    await page.getByTestId('pin-column').scrollIntoViewIfNeeded();
    await page.screenshot({ path: path.join(artifacts, 'pinned-comparison.png') });
  });

  it('keeps the pin across a reload and drops a stored pin of an older format', async () => {
    await page.reload();
    await waitForStartUpdate(page);
    await page.getByLabel('Timeframe').selectOption('4h');
    await run();
    await page.getByTestId('pin-deltas').waitFor();

    await page.evaluate((k) => localStorage.setItem(k, JSON.stringify({ v: 0, equity: [1, 2, 3] })), PIN_KEY);
    await page.reload();
    await waitForStartUpdate(page);
    await page.getByLabel('Timeframe').selectOption('4h');
    await run();
    await page.getByTestId('pin-run').waitFor();
    expect(await page.getByTestId('pin-deltas').count()).toBe(0);
    expect(pageErrors).toEqual([]);
  });
});
