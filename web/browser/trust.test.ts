// What a new user sees and can trust, in Debian's Chromium against the built app, offline (every
// exchange request is refused): the first-run text with the built-in data's ends and the "Offline"
// mark, the own window's German day fields at desktop and phone width, and a result that says so
// when the settings have moved on.
import fs from 'node:fs';
import path from 'node:path';
import { type Browser, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { repoDir, serveApp, type ServedApp } from './serveApp';
import { launchBrowser, waitForRun, waitForStartUpdate } from './desk';

const artifacts = path.join(repoDir, 'test-artifacts');

let app: ServedApp;
let browser: Browser;
const pageErrors: string[] = [];

/** A fresh offline page at the given size, in an English browser (the dates must not follow it), once its start update has ended. */
async function openDesk(width: number, height: number): Promise<Page> {
  const context = await browser.newContext({ viewport: { width, height }, locale: 'en-US', timezoneId: 'America/New_York' });
  await context.route('**/*', (route) => (new URL(route.request().url()).hostname === '127.0.0.1' ? route.continue() : route.abort()));
  const page = await context.newPage();
  page.on('pageerror', (e) => pageErrors.push(e.message));
  await page.goto(app.url);
  await page.locator('[data-slot=setup-panel]').waitFor();
  await waitForStartUpdate(page);
  return page;
}

const panel = (page: Page) => page.locator('[data-slot=setup-panel]');
const windowSelect = (page: Page) => panel(page).getByLabel('Zeitraum', { exact: true });
const dayInput = (page: Page, label: string) => panel(page).getByLabel(label, { exact: true });

/** Types a day into a field as a user does, then leaves it. */
async function typeDay(page: Page, label: string, text: string) {
  const input = dayInput(page, label);
  await input.click();
  await input.press('Control+a');
  await input.pressSequentially(text);
  await input.blur();
}

describe('a new user, offline', () => {
  beforeAll(async () => {
    fs.mkdirSync(artifacts, { recursive: true });
    app = await serveApp();
    browser = await launchBrowser();
  });

  afterAll(async () => {
    await browser?.close();
    await app?.close();
  });

  it('starts with the built-in data named, the header counting 4-hour bars, and an Offline mark after the failed update', async () => {
    const page = await openDesk(1440, 900);
    const overview = page.locator('[role=tabpanel][data-panel=charts]');
    await expect.poll(() => overview.innerText()).toContain('Marktdaten werden geladen …');
    await expect
      .poll(() => page.getByTestId('builtin-data').innerText())
      .toBe('Eingebaute Daten bis 17.05.2026 (4h) · 19.02.2026 (5m) — Backtest starten');
    await expect.poll(() => page.getByTestId('market-line').innerText()).toContain('13.970 × 4H');
    const mark = page.getByTestId('offline-mark');
    await mark.waitFor({ timeout: 30_000 });
    expect(await mark.innerText()).toMatch(/offline/i);
    expect(await mark.getAttribute('title')).toMatch(/^(Update fehlgeschlagen|Marktdaten konnten nicht geladen werden)/);
    // "Felder leeren" brings the first-run text back, still with the data's ends under it.
    await panel(page).getByRole('button', { name: 'Felder leeren' }).click();
    await expect.poll(() => page.getByTestId('builtin-data').count()).toBe(1);
    await page.screenshot({ path: path.join(artifacts, 'trust-offline-start-1440.png') });
    await page.context().close();
  });

  for (const [name, width, height] of [
    ['desktop', 1440, 900],
    ['phone', 390, 844],
  ] as const) {
    it(`lays the own window out inside the settings column with German days (${name})`, async () => {
      const page = await openDesk(width, height);
      await windowSelect(page).selectOption('custom');
      // The cleared record trades 15m, whose data is the 5-minute file: it ends on 19.02.2026.
      await expect.poll(() => dayInput(page, 'Bis (UTC)').inputValue()).toBe('19.02.2026');
      expect(await dayInput(page, 'Von (UTC)').inputValue()).toBe('20.01.2026');

      // Both selects stay on one line, and the day fields stay inside the column.
      const column = (await panel(page).boundingBox())!;
      const timeframe = (await panel(page).getByLabel('Timeframe', { exact: true }).boundingBox())!;
      const window = (await windowSelect(page).boundingBox())!;
      expect(Math.abs(timeframe.y - window.y)).toBeLessThan(2);
      for (const label of ['Von (UTC)', 'Bis (UTC)']) {
        const box = (await dayInput(page, label).boundingBox())!;
        expect(box.x).toBeGreaterThanOrEqual(column.x);
        expect(box.x + box.width).toBeLessThanOrEqual(column.x + column.width + 0.5);
        expect(box.width).toBeGreaterThan(90);
      }
      expect(column.x + column.width).toBeLessThanOrEqual(width);

      // 11.10.2025 is the 11th of October, whatever the browser's language.
      await typeDay(page, 'Von (UTC)', '11.10.2025');
      expect(await dayInput(page, 'Von (UTC)').inputValue()).toBe('11.10.2025');
      // A malformed day is kept as typed and named, not taken.
      await typeDay(page, 'Bis (UTC)', '31.02.2026');
      expect(await dayInput(page, 'Bis (UTC)').inputValue()).toBe('31.02.2026');
      expect(await panel(page).innerText()).toContain('Datum als TT.MM.JJJJ');
      await typeDay(page, 'Bis (UTC)', '1.10.2025');
      expect(await panel(page).getByTestId('window-order').innerText()).toBe('Von liegt nach Bis');
      await page.screenshot({ path: path.join(artifacts, `trust-custom-window-${width}.png`), fullPage: name === 'phone' });

      // Offline, the run button still shows its whole label beside the mark.
      await page.getByTestId('offline-mark').waitFor({ timeout: 30_000 });
      const run = page.getByRole('button', { name: 'Backtest starten' });
      expect(await run.evaluate((el) => el.scrollWidth - el.clientWidth)).toBeLessThanOrEqual(0);

      // The run refuses the swapped days with the same words and shows no result.
      await page.getByRole('button', { name: 'Backtest starten' }).click();
      await waitForRun(page);
      await expect.poll(() => page.getByTestId('error').innerText()).toBe('Von liegt nach Bis');
      expect(await page.getByTestId('result-overview').count()).toBe(0);
      await page.context().close();
    });
  }

  it('trades a one-week window on 4h, and only inside it', async () => {
    const page = await openDesk(1440, 900);
    const swing = panel(page).locator('[data-slot=chip]').filter({ has: page.getByRole('button', { name: 'SWING', exact: true }) });
    await swing.getByRole('button', { name: 'SWING', exact: true }).click();
    await waitForRun(page);
    await panel(page).getByLabel('Timeframe', { exact: true }).selectOption('4h');
    await windowSelect(page).selectOption('1w');
    await page.getByRole('button', { name: 'Backtest starten' }).click();
    await waitForRun(page);
    // The built-in 4h data ends on 17.05.2026 04:00: the week starts on 10.05.2026 04:00, after the lead.
    await expect.poll(() => page.getByTestId('window-span').innerText()).toMatch(/^10\.05\.2026/);
    // The counts name the week's bars, not the lead before it.
    expect(await page.getByTestId('window-bars').innerText()).toMatch(/^43 Kerzen · 4H/);
    expect(await page.getByTestId('market-line').innerText()).toContain('43 × 4H');
    await page.locator('[aria-label=Ergebnisbereiche]').getByRole('tab', { name: 'Trades', exact: true }).click();
    // SWING's rules on the desk's 5-USDC account (a preset keeps the account): one short, entered and
    // liquidated inside the week.
    await expect.poll(() => page.getByTestId('trade-count').innerText()).toMatch(/^1 Trades/);
    const exits = await page.locator('[data-testid=trade-log] tbody tr td:nth-child(2)').allInnerTexts();
    expect(exits.filter((e) => /^\d\d\.\d\d\.\d{4}/.test(e)).map((e) => e.slice(0, 10))).toEqual(['14.05.2026']);
    await page.screenshot({ path: path.join(artifacts, 'trust-week-window-1440.png') });
    await page.context().close();
  });

  it('marks a shown result as computed for other settings once they change', async () => {
    const page = await openDesk(1440, 900);
    await panel(page).getByLabel('Timeframe', { exact: true }).selectOption('4h');
    await windowSelect(page).selectOption('1m');
    await page.getByRole('button', { name: 'Backtest starten' }).click();
    await waitForRun(page);
    await page.getByTestId('result-overview').waitFor();
    expect(await page.getByTestId('stale-result').count()).toBe(0);

    await panel(page).getByLabel('Timeframe', { exact: true }).selectOption('1h');
    const stale = page.getByTestId('stale-result');
    await stale.waitFor();
    expect(await stale.innerText()).toBe('Ergebnis gilt für 4H · 1 Monat — Einstellungen geändert');
    // The counts still describe the shown result, and the run button asks for a new run.
    expect(await page.getByTestId('market-line').innerText()).toContain('× 4H');
    expect(await page.getByTestId('window-bars').innerText()).toContain('· 4H ·');
    expect(await page.getByRole('button', { name: 'Backtest starten' }).getAttribute('data-stale')).toBe('true');
    await page.screenshot({ path: path.join(artifacts, 'trust-stale-result-1440.png') });

    await page.getByRole('button', { name: 'Backtest starten' }).click();
    await waitForRun(page);
    await expect.poll(() => stale.count()).toBe(0);
    expect(await page.getByTestId('window-bars').innerText()).toContain('· 1H ·');
    await page.context().close();
    expect(pageErrors).toEqual([]);
  });
});
