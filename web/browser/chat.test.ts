// The Rido2Zuzuvadi chat in Debian's Chromium against the built app: a new strategy, then an
// adjustment, typed as a user types them. Requests to the exchanges are refused.
import fs from 'node:fs';
import path from 'node:path';
import { type Browser, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { repoDir, serveApp, type ServedApp } from './serveApp';
import { launchBrowser, openDesk, waitForRun } from './desk';

const artifacts = path.join(repoDir, 'test-artifacts');

let app: ServedApp;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

const chat = () => page.locator('[data-testid=chat]');
const bubbles = () => chat().locator('[data-testid=chat-messages] > [data-role]');
const input = () => chat().locator('[data-testid=chat-input]');
const column = () => page.locator('#desk-ergebnis');

describe('the chat in the browser', () => {
  beforeAll(async () => {
    fs.mkdirSync(artifacts, { recursive: true });
    app = await serveApp();
    browser = await launchBrowser();
    page = await openDesk(browser, app.url, pageErrors);
    await page.getByRole('tab', { name: 'Rido2Zuzuvadi' }).click();
    await chat().waitFor();
  });

  afterAll(async () => {
    if (page) await page.screenshot({ path: path.join(artifacts, 'chat.png') }).catch(() => undefined);
    await browser?.close();
    await app?.close();
  });

  it('builds a strategy from the first message and runs it, then adjusts it with the second', async () => {
    expect(await bubbles().count()).toBe(1);
    expect(await bubbles().first().innerText()).toMatch(/^Beschreibe die Strategie in einem Satz oder Absatz\./);
    expect(await chat().locator('[data-testid=chat-example]').count()).toBe(4);
    const send = chat().getByRole('button', { name: 'Senden' });
    expect(await send.isDisabled()).toBe(true);

    // Blanks cannot be sent, neither by the button nor by Enter.
    await input().fill('   ');
    await input().press('Enter');
    expect(await bubbles().count()).toBe(1);
    expect(await send.isDisabled()).toBe(true);

    await input().fill('');
    await input().pressSequentially('15m EMA 8/21, Long und Short, Bias auf 4H EMA 50, TP 0,75 %, SL 0,4 %');
    await input().press('Enter');
    await waitForRun(page);
    expect(await bubbles().count()).toBe(3);
    expect(await bubbles().nth(1).getAttribute('data-role')).toBe('user');
    const reply = await bubbles().nth(2).innerText();
    expect(reply).toMatch(/^Strategie gebaut\. Indikatoren und Regeln gesetzt, Backtest läuft\./);
    expect(reply).toContain('EMA Cross 8/21 Long Short');
    expect(reply).toContain('HTF-Bias 4h · EMA 50 (nur geschlossene Kerze)');
    expect(reply).toContain('Gelesen: Timeframe 15m · EMA 8/21 · HTF-Bias 4h ema · Stop 0.4% · TP 0.75% · Long + Short');
    // The run happened and the chat stayed in view.
    expect(await input().inputValue()).toBe('');
    expect(await chat().isVisible()).toBe(true);
    await page.locator('[data-testid=window-box]').waitFor();
    expect(await page.locator('[data-testid=error]').count()).toBe(0);

    // Shift+Enter breaks the line; Enter sends the whole draft.
    await input().pressSequentially('Trend 100,');
    await input().press('Shift+Enter');
    await input().pressSequentially('nur Long');
    expect(await input().inputValue()).toBe('Trend 100,\nnur Long');
    await input().press('Enter');
    await waitForRun(page);
    expect(await bubbles().count()).toBe(5);
    expect(await bubbles().nth(3).innerText()).toBe('Trend 100,\nnur Long');
    const second = await bubbles().nth(4).innerText();
    expect(second).toMatch(/^Einstellungen angepasst, Backtest läuft\./);
    expect(second).toContain('Trend-Filter EMA 100');
    expect(second).toContain('EMA Cross 8/21 Long');
    expect(second).toContain('Gelesen: Trend EMA 100 · nur Long');
    expect(await page.locator('[data-testid=error]').count()).toBe(0);
    expect(pageErrors).toEqual([]);
  });
});
