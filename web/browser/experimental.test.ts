// The EXPERIMENTAL tab in Debian's Chromium against the built app: each family of goal search
// started from its card publishes its configuration, result and summary (the win streak with the
// locks accepted and with them ignored); the walk-forward check of the current strategy shows its
// windows and only their trades; a stopped search publishes nothing.
// Requests to the exchanges are refused; the built-in 4-hour data suffices.
import fs from 'node:fs';
import path from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { clickAtFirstProgress, launchBrowser, openDesk, waitForRun } from './desk';
import { repoDir, serveApp, type ServedApp } from './serveApp';

const artifacts = path.join(repoDir, 'test-artifacts');

let app: ServedApp;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

const tab = (name: string) => page.locator('[aria-label=Ergebnisbereiche]').getByRole('tab', { name, exact: true });
const card = (id: string) => page.getByTestId(`exp-${id}`);
const summary = () => page.getByTestId('summary').innerText();

/** Starts a search from the EXPERIMENTAL tab and waits for its summary. */
async function search(start: () => Promise<void>): Promise<string> {
  await tab('EXPERIMENTAL').click();
  await start();
  await waitForRun(page);
  expect(await page.getByTestId('error').count()).toBe(0);
  return summary();
}

describe('the EXPERIMENTAL tab in the browser', () => {
  beforeAll(async () => {
    fs.mkdirSync(artifacts, { recursive: true });
    app = await serveApp();
    browser = await launchBrowser();
    page = await openDesk(browser, app.url, pageErrors);
    await page.getByRole('button', { name: 'Backtest starten' }).waitFor({ timeout: 60_000 });
    // 4-hour bars of the last year for every search.
    await tab('EXPERIMENTAL').click();
    await card('jump').getByRole('button', { name: '4H', exact: true }).click();
    await card('jump').getByLabel('Zeitraum').selectOption('1y');
  });

  afterAll(async () => {
    if (page) await page.screenshot({ path: path.join(artifacts, 'experimental.png'), fullPage: true }).catch(() => undefined);
    await browser?.close();
    await app?.close();
  });

  it('shows the eight cards', async () => {
    await tab('EXPERIMENTAL').click();
    const titles = await page.getByTestId('experimental-panel').locator('section h3').allInnerTexts();
    expect(titles.map((t) => t.toLowerCase())).toEqual(
      ['Strategie verbessern', 'Wunsch-Winrate', 'Wunsch WINS / LOSS', 'Preissprung', 'Best Timeframe Setups', 'Win Streak', 'Walk-Forward', 'Monte Carlo'].map((t) =>
        t.toLowerCase(),
      ),
    );
  });

  it('searches a win rate; every button of the panel is busy meanwhile', async () => {
    const text = await search(async () => {
      await card('winrate').getByLabel('Wunsch-WR %').fill('60');
      await card('winrate').getByRole('button', { name: 'WR suchen' }).click();
      const mc = card('montecarlo').getByRole('button');
      await expect.poll(() => mc.innerText()).toBe('Simuliert …');
      expect(await mc.isDisabled()).toBe(true);
    });
    expect(text).toMatch(/^(Ziel 60 % erreicht: |Kein Setup mit 60 % bei mind\. 12 Trades\. )/);
    expect(await page.getByTestId('experimental-summary').textContent()).toBe(text);
  });

  it('searches wins and losses in the window', async () => {
    const text = await search(async () => {
      const wins = card('winloss').getByLabel('WINS');
      const losses = card('winloss').getByLabel('LOSS');
      await wins.fill('4');
      await losses.fill('1');
      expect(await card('winloss').getByRole('button', { name: 'W/L suchen' }).isDisabled()).toBe(true);
      await wins.fill('12');
      await losses.fill('8');
      await card('winloss').getByRole('button', { name: 'W/L suchen' }).click();
    });
    expect(text).toMatch(/^(Ziel 12 W \/ 8 L im Zeitraum 1 Jahr erreicht: |Kein Setup mit 12 W \/ 8 L im Zeitraum 1 Jahr )/);
  });

  it('searches price jumps with fixed values', async () => {
    const text = await search(async () => {
      const jump = card('jump');
      const button = jump.getByRole('button', { name: 'Sprünge suchen' });
      await jump.getByLabel('Sprung USDC').fill('19,5');
      expect(await button.isDisabled()).toBe(true);
      await jump.getByLabel('Sprung USDC').fill('600');
      await jump.getByRole('button', { name: 'Kapital / Hebel / TP / SL fixieren' }).click();
      await jump.getByLabel('Kapital USDC').fill('500');
      await jump.getByLabel('Hebel').fill('20');
      await jump.getByLabel('TP %').fill('');
      expect(await button.isDisabled()).toBe(true);
      await jump.getByLabel('TP %').fill('0,5');
      await jump.getByLabel('SL %').fill('0,3');
      expect(await jump.getByTestId('jump-preview').innerText()).toContain(
        'Isolated-Margin 500 × 20 = 10.000 USDC · TP 0,5% ≈ 50,00 USDC · SL 0,3% ≈ 30,00 USDC · 1,67R pro Trade (vor Fees)',
      );
      await button.click();
    });
    expect(text).toMatch(/saubere Sprünge \(\d+ Long \/ \d+ Short\) · 4h\. .*TP 0\.5 % \(fix\)\. SL 0\.3 % \(fix\)\. Kapital 500 USDC \(fix\)\. 20x \(fix\)\./);
  });

  it('searches the best setup of a timeframe', async () => {
    const text = await search(() => card('besttf').getByRole('button', { name: '4H', exact: true }).click());
    expect(text).toMatch(/^Best Timeframe 4h · Swing: \d+ W \/ \d+ L /);
  });

  it('searches the longest win streak in the card’s own window', async () => {
    const text = await search(async () => {
      await card('streak').getByRole('button', { name: '1 Jahr' }).click();
      await card('streak').getByRole('button', { name: '4H', exact: true }).click();
    });
    expect(text).toMatch(/^Win-Streak 4h · Swing · 1 Jahr: \d+ Gewinne in Folge .*Schlösser akzeptiert\./);
  });

  it('searches the longest win streak with the locks ignored: thousands of backtests, every lock open after it', async () => {
    const setup = page.locator('[data-slot=setup-panel]');
    const text = await search(async () => {
      await card('streak').getByLabel('Schlösser ignorieren (Hebel, SL, TP dürfen sich ändern)').check();
      await card('streak').getByRole('button', { name: '1 Jahr' }).click();
      await card('streak').getByRole('button', { name: '4H', exact: true }).click();
    });
    const [, trades, tests, tp, sl] =
      /^Win-Streak 4h · Swing · 1 Jahr: \d+ Gewinne in Folge \(\d+ W \/ \d+ L, (\d+) Trades, WR [\d,]+ %, PF -?[\d,]+, (\d+) Tests\)\. .* Schlösser ignoriert\. Kapital [\d.]+ USDC · [\d.]+x · TP ([\d.]+) % · SL ([\d.]+) %\.$/.exec(text) ?? [];
    expect(text).toContain('Schlösser ignoriert.');
    // Every lock open: the full grid of thousands (4,394 from this record, 6,750 from the base one).
    expect(Number(tests)).toBeGreaterThanOrEqual(3000);
    expect(Number(tests)).toBeLessThanOrEqual(7000);
    expect(Number(sl)).toBeLessThanOrEqual(Number(tp));
    expect(await page.getByTestId('experimental-summary').textContent()).toBe(text);
    // Published as found: all four locks open, the found take-profit and stop in the setup panel.
    expect(await setup.getByRole('button', { name: /Schloss öffnen$/ }).count()).toBe(0);
    const field = (key: string) => setup.locator(`[data-slot=number-field][data-key=${key}] input`).first();
    expect(Number((await field('tpPct').inputValue()).replace(',', '.'))).toBe(Number(tp));
    // The stop field writes the distance below the entry (−0,75).
    expect(Math.abs(Number((await field('stopAtr').inputValue()).replace(',', '.').replace('−', '-')))).toBe(Number(sl));
    await tab('Ergebnis').click();
    const figure = page.locator('[data-testid=key-figures] [data-slot=figure]').filter({ hasText: 'Trades / WR' }).locator('[data-slot=figure-value]');
    expect(await figure.innerText()).toMatch(new RegExp(`^${new Intl.NumberFormat('de-DE').format(Number(trades))} · `));
  });

  it('checks the current strategy walk-forward: its windows in the table, only their trades in the result', async () => {
    const setup = page.locator('[data-slot=setup-panel]');
    const name = await setup.getByLabel('Preset-Name').inputValue();
    const text = await search(() => card('walkforward').getByRole('button', { name: 'Aktuelle Strategie prüfen' }).click());
    expect(text).toMatch(
      /^Walk-Forward \d+ Fenster · OOS .* Angezeigte Trades und Equity sind nur die Out-of-Sample-Fenster — nicht die Trainingsstrecken\.$/,
    );
    expect(await setup.getByLabel('Preset-Name').inputValue()).toBe(name.trim() ? `${name} WF` : 'Walk-Forward');

    await tab('Ergebnis').click();
    const wf = page.getByTestId('walk-forward');
    const [, passed, windows] = /(\d+)\/(\d+) Fenster · Effizienz -?\d+ %/.exec(await wf.innerText()) ?? [];
    const rows = wf.locator('tbody tr');
    expect(Number(windows)).toBeGreaterThanOrEqual(3);
    expect(await rows.count()).toBe(Number(windows));
    const cells = await Promise.all((await rows.all()).map((r) => r.locator('td').allInnerTexts()));
    expect(cells.filter((c) => c.at(-1) === 'pass').length).toBe(Number(passed));
    // The result is the out-of-sample windows' trades: as many as the table's rows add up to.
    const oosTrades = cells.reduce((sum, c) => sum + Number(c[6]), 0);
    const trades = page.locator('[data-testid=key-figures] [data-slot=figure]').filter({ hasText: 'Trades / WR' }).locator('[data-slot=figure-value]');
    expect(await trades.innerText()).toMatch(new RegExp(`^${new Intl.NumberFormat('de-DE').format(oosTrades)} · `));
  });

  it('searches the most robust walk-forward setup; a stopped search publishes nothing', async () => {
    const text = await search(() => card('walkforward').getByRole('button', { name: 'Robustestes Setup suchen' }).click());
    expect(text).toMatch(/^Walk-Forward Suche \(\d+ Tests, gleiche Parameter in allen Fenstern\)\. /);

    await tab('EXPERIMENTAL').click();
    const progress = await clickAtFirstProgress(page, () => card('besttf').getByRole('button', { name: '1H', exact: true }).click(), 'button', 'Abbrechen');
    expect(progress).toMatch(/^[\d.]+ \/ [\d.]+ Backtests$/);
    await page.locator('#desk-ergebnis[aria-busy=false]').waitFor({ timeout: 1_000 });
    await page.waitForTimeout(300);
    expect(await summary()).toBe(text);
    expect(pageErrors).toEqual([]);
  });
});
