import { describe, expect, it } from 'vitest';
import { deskForTest, settled } from './harness';

const EXAMPLE_1 = 'EMA 21/55 Kreuz, Trend 200, ATR-Stop 2,5, TP 0,75 %, 4h, Long und Short, Exit Gegenkreuz';

describe('applyT2s', () => {
  it('starts with the greeting and ignores a text of blanks', async () => {
    const { store } = await deskForTest();
    const s = () => store.getState();
    expect(s().t2sMsgs).toHaveLength(1);
    expect(s().t2sMsgs[0]).toEqual({ role: 'desk', text: expect.stringMatching(/^Beschreibe die Strategie in einem Satz/) });
    s().applyT2s('   \n ');
    expect(s().t2sMsgs).toHaveLength(1);
  });

  it('adopts a recognised strategy with an undo step and runs it without leaving the chat', async () => {
    const { store } = await deskForTest();
    const s = () => store.getState();
    s().setMobileTab('text2');
    const before = s().cfg;
    s().applyT2s(`  ${EXAMPLE_1} `);
    expect(s().t2sMsgs.slice(1)).toEqual([
      { role: 'user', text: EXAMPLE_1 },
      { role: 'desk', text: expect.stringMatching(/^Strategie gebaut\. Indikatoren und Regeln gesetzt, Backtest läuft\.\n\n/) },
    ]);
    expect(s().cfg.timeframe).toBe('4h');
    expect(s().cfg.emaTrend).toBe(200);
    expect(s().cfgPast.at(-1)).toEqual(before);
    expect(s().running).toBe(true);
    await settled(store);
    expect(s().result).not.toBeNull();
    expect(s().mobileTab).toBe('text2');
    expect(s().error).toBeNull();
  });

  it('answers a text it does not understand without touching the configuration or running', async () => {
    const { store } = await deskForTest();
    const s = () => store.getState();
    const before = s().cfg;
    for (const text of ['hallo welt', '\uD83D', '1e309 −0', 'x'.repeat(50_000)]) s().applyT2s(text);
    expect(s().t2sMsgs).toHaveLength(9);
    expect(s().t2sMsgs.filter((m) => m.role === 'desk').slice(1).every((m) => m.text.startsWith('Nichts erkannt.'))).toBe(true);
    expect(s().cfg).toBe(before);
    expect(s().cfgPast).toHaveLength(0);
    expect(s().running).toBe(false);
  });

  it('treats a later message as an adjustment of the current configuration', async () => {
    const { store } = await deskForTest();
    const s = () => store.getState();
    s().applyT2s(EXAMPLE_1);
    await settled(store);
    s().applyT2s('Trend 100, nur Long');
    expect(s().t2sMsgs.at(-1)?.text).toMatch(/^Einstellungen angepasst, Backtest läuft\./);
    expect(s().cfg.emaTrend).toBe(100);
    expect(s().cfg.allowShort).toBe(false);
    expect(s().cfg.emaFast).toBe(21);
    await settled(store);
  });
});
