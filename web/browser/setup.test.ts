// The setup panel in Debian's Chromium against the built app. Requests to the exchanges are
// refused (the quiet market update then fails quietly): these tests need only the built-in data.
import fs from 'node:fs';
import path from 'node:path';
import { type Browser, type BrowserContext, type Locator, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { repoDir, serveApp, type ServedApp } from './serveApp';
import { launchBrowser, waitForRun } from './desk';

const artifacts = path.join(repoDir, 'test-artifacts');

let app: ServedApp;
let browser: Browser;
let context: BrowserContext;
let page: Page;
const pageErrors: string[] = [];

const panel = () => page.locator('[data-slot=setup-panel]');
const field = (key: string) => panel().locator(`[data-slot=number-field][data-key=${key}]`);
const input = (key: string) => field(key).locator('input');
const block = (title: string) => panel().locator(`[data-slot=indicator-block][aria-label="${title}"]`);
const chip = (label: string) => panel().locator('[data-slot=chip]').filter({ has: page.getByRole('button', { name: label, exact: true }) });
const chipLabels = () => panel().locator('[data-slot=chip] > button:first-child').allInnerTexts();
const indicatorMenu = () => panel().getByLabel('+ Indikator hinzufügen');
const ruleMenu = () => panel().getByLabel('+ Regel hinzufügen');

/** The bot brief as the panel shows it (opens the section on first use). */
async function brief(): Promise<string> {
  const area = page.locator('#lodrin-bot-prompt');
  if ((await area.count()) === 0) await panel().getByRole('button', { name: /^(Bot-Prompt|Kopiert)$/ }).click();
  return area.inputValue();
}

async function briefLine(prefix: string): Promise<string> {
  const line = (await brief()).split('\n').find((l) => l.startsWith(prefix));
  return line ?? '';
}

/** Types into a field as a user does (focus, select all, type), then leaves it. */
async function typeInto(target: Locator, text: string, leave = true) {
  await target.click();
  await target.press('Control+a');
  if (text === '') await target.press('Backspace');
  else await target.pressSequentially(text);
  if (leave) await target.blur();
}

describe('the setup panel in the browser', () => {
  beforeAll(async () => {
    fs.mkdirSync(artifacts, { recursive: true });
    app = await serveApp();
    browser = await launchBrowser();
    context = await browser.newContext({ viewport: { width: 1440, height: 900 }, locale: 'de-DE', timezoneId: 'UTC' });
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(app.url).origin });
    await context.route('**/*', (route) => (new URL(route.request().url()).hostname === '127.0.0.1' ? route.continue() : route.abort()));
    page = await context.newPage();
    page.on('pageerror', (e) => pageErrors.push(e.message));
    await page.goto(app.url);
    await panel().waitFor();
  });

  afterAll(async () => {
    await browser?.close();
    await app?.close();
  });

  it('starts with the four guarded fields locked; opening the stop lock lets the stop be edited', async () => {
    for (const key of ['stopAtr', 'tpPct', 'capital', 'leverage']) {
      expect(await input(key).isDisabled(), key).toBe(true);
      expect(await field(key).innerText(), key).toContain('Schloss zu — Suchen ändern den Wert nicht');
    }
    expect(await input('stopAtr').inputValue()).toBe('-0,4');
    const lock = panel().getByRole('button', { name: 'SL % Schloss öffnen' });
    expect(await lock.getAttribute('aria-pressed')).toBe('true');
    expect(await lock.getAttribute('title')).toBe('Schloss öffnen');
    // a locked field ignores typing
    await input('stopAtr').click({ force: true }).catch(() => undefined);
    expect(await input('stopAtr').inputValue()).toBe('-0,4');

    await lock.click();
    const open = panel().getByRole('button', { name: 'SL % Schloss schließen' });
    expect(await open.getAttribute('aria-pressed')).toBe('false');
    expect(await input('stopAtr').isDisabled()).toBe(false);
    expect(await field('stopAtr').innerText()).not.toContain('Schloss zu');

    await typeInto(input('stopAtr'), '0,6');
    expect(await input('stopAtr').inputValue()).toBe('-0,6');
    expect(await briefLine('- Stop:')).toBe('- Stop: 0.6% vom Preis');
    await typeInto(input('stopAtr'), '-0,5');
    expect(await input('stopAtr').inputValue()).toBe('-0,5');
    expect(await panel().locator('[data-slot=margin-line]').innerText()).toContain('SL 0,5% ≈ 1,00 USDC');

    // a stop wider than the TP is stored as the TP once the field is left
    await typeInto(input('stopAtr'), '2');
    expect(await input('stopAtr').inputValue()).toBe('-0,75');

    await open.click();
    expect(await input('stopAtr').isDisabled()).toBe(true);
  });

  it('stores what a typed text reads as, and nothing for text that is not a number', async () => {
    const trail = input('trailAtr');
    await typeInto(trail, '1,5');
    expect(await trail.inputValue()).toBe('1,5');
    expect(await briefLine('- Trailing:')).toBe('- Trailing: AN, 1.5 × ATR nach Arm bei 0 × ATR Gewinn');

    await typeInto(trail, '');
    expect(await trail.inputValue()).toBe('');
    expect(await trail.getAttribute('placeholder')).toBe('0');
    expect(await briefLine('- Trailing:')).toBe('- Trailing: AUS');

    await typeInto(trail, '1.5');
    expect(await trail.inputValue()).toBe('1,5');
    expect(await briefLine('- Trailing:')).toBe('- Trailing: AN, 1.5 × ATR nach Arm bei 0 × ATR Gewinn');

    await typeInto(trail, '-', false);
    expect(await trail.inputValue()).toBe('-'); // kept while focused, nothing stored
    expect(await briefLine('- Trailing:')).toContain('AN, 1.5 × ATR');
    await trail.blur();
    expect(await trail.inputValue()).toBe('1,5');

    // pasted at once: not a number, nothing stored (typed key by key, "1" would be stored on the way)
    await trail.fill('1.000,5');
    expect(await trail.inputValue()).toBe('1.000,5');
    await trail.blur();
    expect(await trail.inputValue()).toBe('1,5');
    expect(await briefLine('- Trailing:')).toContain('AN, 1.5 × ATR');

    await typeInto(trail, '');
    expect(await briefLine('- Trailing:')).toBe('- Trailing: AUS');
  });

  it('flags a value outside the usual range without changing it', async () => {
    await indicatorMenu().selectOption({ label: 'Fibonacci + EMA 9' });
    await typeInto(input('fibSwing'), '40');
    expect(await input('fibSwing').inputValue()).toBe('40');
    expect(await field('fibSwing').locator('[data-slot=bounds-line]').innerText()).toBe('Üblich: 2 bis 20');
    await typeInto(input('fibSwing'), '8');
    expect(await field('fibSwing').locator('[data-slot=bounds-line]').count()).toBe(0);
    await block('Fibonacci + EMA 9').getByRole('switch', { name: 'Fibonacci + EMA 9' }).click();
  });

  it('switches an indicator on through the add menu and off through its block, keeping its values', async () => {
    expect(await block('RSI').count()).toBe(0);
    await indicatorMenu().selectOption({ label: 'RSI' });
    await block('RSI').waitFor();
    expect(await indicatorMenu().inputValue()).toBe('');
    expect(await indicatorMenu().locator('option', { hasText: /^RSI$/ }).count()).toBe(0);
    await typeInto(input('rsiLen'), '21');

    await block('RSI').getByRole('switch', { name: 'RSI' }).click();
    expect(await block('RSI').count()).toBe(0);
    expect(await indicatorMenu().locator('option', { hasText: /^RSI$/ }).count()).toBe(1);

    await indicatorMenu().selectOption({ label: 'RSI' });
    expect(await input('rsiLen').inputValue()).toBe('21');
    await block('RSI').getByRole('switch', { name: 'RSI' }).click();
  });

  it('shows and switches off the structure signals', async () => {
    for (const title of ['BOS', 'CHOCH', 'FVG', 'Breaker Block', 'Divergenz RSI/MACD']) {
      await indicatorMenu().selectOption({ label: title });
      await block(title).waitFor();
      expect((await block(title).innerText()).length, title).toBeGreaterThan(title.length + 20);
      await block(title).getByRole('switch', { name: title }).click();
      expect(await block(title).count(), title).toBe(0);
    }
  });

  it('rule switches exist only while on and come back through the rule menu', async () => {
    const rules = panel().locator('section[aria-label=Regeln]');
    await rules.getByRole('switch', { name: 'Long', exact: true }).click();
    expect(await rules.getByRole('switch', { name: 'Long', exact: true }).count()).toBe(0);
    await ruleMenu().selectOption({ label: 'Long' });
    expect(await rules.getByRole('switch', { name: 'Long', exact: true }).count()).toBe(1);

    await ruleMenu().selectOption({ label: 'Break-even' });
    await field('bePct').waitFor();
    await ruleMenu().selectOption({ label: 'Teilgewinn' });
    await field('partialPct').waitFor();
    await field('partialAt').waitFor();
    await rules.getByRole('switch', { name: 'Break-even' }).click();
    await rules.getByRole('switch', { name: 'Teilgewinn' }).click();
    expect(await field('bePct').count()).toBe(0);
  });

  it('Heikin-Ashi what-if buttons and an own entry mode', async () => {
    await indicatorMenu().selectOption({ label: 'Heikin Ashi + EMA' });
    const ha = block('Heikin Ashi + EMA');
    await ha.getByRole('button', { name: 'Marubozu → nächstes Open' }).click();
    expect(await ha.getByRole('button', { name: 'Marubozu → nächstes Open' }).getAttribute('data-variant')).toBe('default');
    expect(await ha.locator('[data-slot=ha-preset-hint]').innerText()).toBe('Gleiche Setup-Kerze, Fill am Open der nächsten Kerze.');
    // The fields take the preset's values in a render after the click: read once they settled.
    await expect.poll(() => input('haEmaSignal').inputValue(), { timeout: 10_000 }).toBe('110');
    await expect.poll(() => input('haWaitBars').inputValue(), { timeout: 10_000 }).toBe('1');
    await ha.getByLabel('Einstieg').selectOption('ema_close');
    expect(await ha.locator('[data-variant=default]').count()).toBe(0);
    expect(await ha.locator('[data-slot=ha-preset-hint]').innerText()).toBe('Eigene Kombination aus Docht, ganzer Kerze und Entry-Modus.');
    await ha.getByRole('switch', { name: 'Heikin Ashi + EMA' }).click();
  });

  it('the weekly timeframe has no higher timeframe for the bias', async () => {
    await indicatorMenu().selectOption({ label: 'Multi-TF Bias' });
    const tf = panel().getByLabel('Timeframe');
    await tf.selectOption('1w');
    const bias = block('Multi-TF Bias');
    expect(await bias.getByLabel('Higher TF').count()).toBe(0);
    expect(await bias.innerText()).toContain('Kein höherer Timeframe über 1W.');
    expect(await bias.innerText()).toContain('1W ← 1W.');
    // the store moved the bias to 1W on the weekly chart; 1W is still higher than 4H
    await tf.selectOption('4h');
    expect(await bias.getByLabel('Higher TF').inputValue()).toBe('1w');
    expect(await bias.innerText()).toContain('4H ← 1W.');
    await bias.getByLabel('Higher TF').selectOption('1d');
    expect(await bias.innerText()).toContain('4H ← 1D.');
    await bias.getByLabel('Bias').selectOption('ha');
    expect(await field('htfEma').count()).toBe(0);
    await bias.getByRole('switch', { name: 'Multi-TF Bias' }).click();
    await tf.selectOption('15m');
  });

  it('a custom window shows its dates and starts no run', async () => {
    await panel().getByLabel('Zeitraum').selectOption('custom');
    await panel().getByLabel('Von (UTC)').waitFor();
    expect(await panel().getByLabel('Von (UTC)').inputValue()).toMatch(/^\d\d\.\d\d\.\d{4}$/);
    expect(await page.locator('#desk-ergebnis').getAttribute('aria-busy')).not.toBe('true');
    await panel().getByLabel('Zeitraum').selectOption('3m');
  });

  it('takes screenshots of the setup column, expanded and collapsed', async () => {
    await indicatorMenu().selectOption({ label: 'EMA Trend-Filter' });
    await indicatorMenu().selectOption({ label: 'RSI' });
    await panel().evaluate((p) => p.closest('[data-testid=settings-column]')?.scrollTo(0, 0));
    await page.screenshot({ path: path.join(artifacts, 'setup-expanded-1440x900.png') });
    const column = page.getByTestId('settings-column');
    await column.screenshot({ path: path.join(artifacts, 'setup-column-top.png') });
    await panel().locator('section[aria-label=Regeln]').scrollIntoViewIfNeeded();
    await page.screenshot({ path: path.join(artifacts, 'setup-expanded-rules-1440x900.png') });
    await panel().locator('section[aria-label="Risiko / Futures"]').scrollIntoViewIfNeeded();
    await page.screenshot({ path: path.join(artifacts, 'setup-expanded-risk-1440x900.png') });
    // the whole column at once, for review: a window tall enough to hold it
    await page.setViewportSize({ width: 1440, height: 4200 });
    await column.screenshot({ path: path.join(artifacts, 'setup-column-full.png') });
    const box = (await column.boundingBox())!;
    for (let part = 0; part * 900 < box.height; part++) {
      const y = box.y + part * 900;
      await page.screenshot({
        path: path.join(artifacts, `setup-column-part${part + 1}.png`),
        clip: { x: box.x, y, width: box.width, height: Math.min(900, box.y + box.height - y) },
      });
    }
    await page.setViewportSize({ width: 1440, height: 900 });
    await page.getByRole('button', { name: 'Einstellungen einklappen' }).click();
    await page.screenshot({ path: path.join(artifacts, 'setup-collapsed-1440x900.png') });
    expect(await panel().isVisible()).toBe(false);
    await page.getByRole('button', { name: 'Einstellungen einblenden' }).click();
    await panel().waitFor();
    // a phone: the settings behind the tab "Setup"
    await page.setViewportSize({ width: 390, height: 844 });
    await page.getByRole('tab', { name: 'Setup' }).click();
    await panel().waitFor();
    await page.screenshot({ path: path.join(artifacts, 'setup-390x844.png') });
    await page.setViewportSize({ width: 1440, height: 900 });
    await block('EMA Trend-Filter').getByRole('switch').first().click();
    await block('RSI').getByRole('switch').first().click();
  });

  it('a preset chip loads and runs; the active chip is marked', async () => {
    await chip('TOP').getByRole('button', { name: 'TOP', exact: true }).click();
    await waitForRun(page);
    await page.getByTestId('key-figures').waitFor({ timeout: 120_000 });
    expect(await chip('TOP').getAttribute('data-active')).toBe('true');
    expect(await chip('V2 Regime').getAttribute('data-active')).toBeNull();
    // with a result the brief carries the backtest reference
    expect(await brief()).toContain('## Backtest-Referenz (Lodrin, nur Kontext — nicht als Live-Ziel)');
  });

  it('"V2 Regime" is active for the configuration named "V2 Regime-Adaptive"', async () => {
    await chip('V2 Regime').getByRole('button', { name: 'V2 Regime', exact: true }).click();
    await waitForRun(page);
    expect(await panel().getByLabel('Preset-Name').inputValue()).toBe('V2 Regime-Adaptive');
    expect(await chip('V2 Regime').getAttribute('data-active')).toBe('true');
  });

  it('saves a strategy under a name; its chip leads the row and survives a reload', async () => {
    await panel().getByLabel('Preset-Name').fill('Mein Test 15m');
    expect(await panel().getByLabel('Strategie-Name').inputValue()).toBe('Mein Test 15m');
    await panel().getByRole('button', { name: 'Speichern' }).click();
    expect((await chipLabels())[0]).toBe('Mein Test 15m');
    await page.reload();
    await panel().waitFor();
    await chip('Mein Test 15m').waitFor();
    expect((await chipLabels())[0]).toBe('Mein Test 15m');
  });

  it('deletes chips through their badge, which shows only on hover or focus and never loads', async () => {
    const badge = chip('Mein Test 15m').locator('[data-slot=chip-delete]');
    expect(await badge.evaluate((b) => getComputedStyle(b).opacity)).toBe('0');
    await chip('Mein Test 15m').hover();
    await expect.poll(() => badge.evaluate((b) => getComputedStyle(b).opacity), { timeout: 10_000 }).toBe('1');
    expect(await badge.getAttribute('title')).toBe('Preset löschen');
    await badge.click();
    expect(await chip('Mein Test 15m').count()).toBe(0);
    expect(await page.locator('#desk-ergebnis').getAttribute('aria-busy')).not.toBe('true');

    // a preset chip by keyboard: focus the chip, tab to its badge
    await chip('SCALPING').getByRole('button', { name: 'SCALPING', exact: true }).focus();
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    expect(await chip('SCALPING').count()).toBe(0);
    await page.reload();
    await panel().waitFor();
    expect(await chipLabels()).not.toContain('SCALPING');
    expect(await chipLabels()).not.toContain('Mein Test 15m');
  });

  it('"Felder leeren" restores the cleared configuration and drops the result', async () => {
    await panel().getByRole('button', { name: 'Felder leeren' }).click();
    expect(await panel().getByLabel('Strategie-Name').inputValue()).toBe('');
    expect(await input('emaFast').inputValue()).toBe('45');
    expect(await input('stopAtr').inputValue()).toBe('-0,4');
  });

  it('before the first run, an open TP lock shows the small-account hint on an empty TP', async () => {
    await panel().getByRole('button', { name: 'TP % Schloss öffnen' }).click();
    await typeInto(input('tpPct'), '');
    const line = field('tpPct').locator('[data-slot=hint-line]');
    expect(await line.innerText()).toBe('↑ Kleiner %-TP (1.5–3) sichert gegen Fees');
    expect(await line.evaluate((l) => getComputedStyle(l).color)).toBe('rgb(106, 163, 124)');
    expect(await page.locator('[data-slot=hint-legend]').count()).toBe(0); // only tuning hints bring the legend
    await typeInto(input('tpPct'), '0,75');
    expect(await field('tpPct').locator('[data-slot=hint-line]').count()).toBe(0);
  });

  it('copies the bot brief and shows the copied flag for 1.8 s', async () => {
    const button = panel().getByRole('button', { name: /^(Bot-Prompt|Kopiert)$/ });
    await button.click();
    await panel().getByRole('button', { name: 'Kopiert', exact: true }).waitFor();
    const area = page.locator('#lodrin-bot-prompt');
    expect(await area.getAttribute('rows')).toBe('14');
    expect(await area.getAttribute('readonly')).not.toBeNull();
    const text = await area.inputValue();
    expect(text.startsWith('DIZ IDAZ — Execution Brief\n=====================================\n')).toBe(true);
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(text);
    await panel().getByRole('button', { name: 'Bot-Prompt', exact: true }).waitFor({ timeout: 10_000 });
    expect(await button.getAttribute('data-variant')).toBe('default');

    await page.evaluate(() => navigator.clipboard.writeText(''));
    await panel().getByRole('button', { name: 'Prompt kopieren' }).click();
    await panel().getByRole('button', { name: 'In Zwischenablage kopiert' }).waitFor();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(text);

    await area.focus();
    expect(await area.evaluate((a: HTMLTextAreaElement) => [a.selectionStart, a.selectionEnd])).toEqual([0, text.length]);
    await panel().locator('section[aria-label=Bot-Prompt]').scrollIntoViewIfNeeded();
    await page.screenshot({ path: path.join(artifacts, 'setup-bot-prompt-1440x900.png') });
  });

  it('falls back to the copy command when the clipboard refuses', async () => {
    await page.evaluate(() => {
      Object.defineProperty(navigator, 'clipboard', { value: { writeText: () => Promise.reject(new Error('nein')) }, configurable: true });
      (window as unknown as { copied: string[] }).copied = [];
      document.addEventListener('copy', () => (window as unknown as { copied: string[] }).copied.push(String(window.getSelection())));
    });
    await panel().getByRole('button', { name: 'Prompt kopieren' }).click();
    await panel().getByRole('button', { name: 'In Zwischenablage kopiert' }).waitFor();
    const copied = await page.evaluate(() => (window as unknown as { copied: string[] }).copied.length);
    expect(copied).toBe(1);
  });

  it('a refused clipboard on the very first click still opens the section and shows the flag', async () => {
    await page.reload();
    await panel().waitFor();
    await page.evaluate(() => {
      Object.defineProperty(navigator, 'clipboard', { value: { writeText: () => Promise.reject(new Error('nein')) }, configurable: true });
    });
    expect(await page.locator('#lodrin-bot-prompt').count()).toBe(0);
    await panel().getByRole('button', { name: 'Bot-Prompt', exact: true }).click();
    await panel().getByRole('button', { name: 'Kopiert', exact: true }).waitFor();
    await page.locator('#lodrin-bot-prompt').waitFor();
  });

  it('no uncaught error on the page', () => {
    expect(pageErrors).toEqual([]);
  });
});
