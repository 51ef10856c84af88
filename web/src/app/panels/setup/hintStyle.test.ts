import { beforeAll, describe, expect, it } from 'vitest';
import { loadCore } from '../../../../test/harness';
import { ConfigRules } from '../../../engine/rules';
import type { StrategyConfig, TuneHint } from '../../../engine/types';
import { hintFrameClass, hintLine, legendShown, shownHint, suggestions } from './hintStyle';
import { indicatorEntries, RULES, type ListEntry } from './setupTables';

let indicators: ListEntry[];
beforeAll(async () => {
  indicators = indicatorEntries(new ConfigRules(await loadCore()).tables().signalFamilies);
});

const hint = (dir: TuneHint['dir'], impact: TuneHint['impact'], note = 'Test'): TuneHint => ({ dir, impact, note });

describe('hint style', () => {
  it('hides missing and low-impact hints', () => {
    expect(shownHint(undefined)).toBeNull();
    expect(shownHint(null)).toBeNull();
    expect(shownHint(hint('up', 'low'))).toBeNull();
    expect(shownHint(hint('up', 'mid'))).toEqual(hint('up', 'mid'));
  });

  const rows: { h: TuneHint; frame: string; line: string }[] = [
    { h: hint('up', 'high', 'EMA 30 · +4%'), frame: 'border-2 border-gain/70 bg-gain/20', line: '↑ EMA 30 · +4%' },
    { h: hint('down', 'mid'), frame: 'border border-loss/45 bg-loss/12', line: '↓ Test' },
    { h: hint('on', 'mid'), frame: 'border border-gain/45 bg-gain/12', line: 'an · Test' },
    { h: hint('off', 'high'), frame: 'border-2 border-loss/70 bg-loss/20', line: 'aus · Test' },
    { h: { dir: 'up', impact: 'other' as TuneHint['impact'], note: 'x' }, frame: 'border border-gain/30 bg-gain/8', line: '↑ x' },
  ];
  it.each(rows)('$h.dir / $h.impact', ({ h, frame, line }) => {
    expect(hintFrameClass(h)).toBe(frame);
    expect(hintLine(h)).toBe(line);
  });
});

describe('legend and suggestions', () => {
  it('the legend needs a hint that is not of low impact', () => {
    expect(legendShown({})).toBe(false);
    expect(legendShown({ tpPct: hint('up', 'low'), useRsi: hint('on', 'low') })).toBe(false);
    expect(legendShown({ tpPct: hint('up', 'low'), emaFast: hint('down', 'mid') })).toBe(true);
  });

  it('suggests switched-off entries with an "on" hint that matters, indicators first, rules after', () => {
    const cfg = { useRsi: false, useMacd: true, useBe: false, usePartial: false, useVwap: false, useObv: false } as StrategyConfig;
    const hints = {
      useBe: hint('on', 'high', 'BE · +3%'),
      useRsi: hint('on', 'mid', 'RSI · +2%'),
      useMacd: hint('on', 'high', 'schon an'),
      useVwap: hint('on', 'low', 'zu klein'),
      useObv: hint('off', 'high', 'aus'),
      usePartial: hint('on', 'mid', ''),
    };
    expect(suggestions([...indicators, ...RULES], hints, cfg).map((e) => [e.title, e.note])).toEqual([
      ['RSI', 'RSI · +2%'],
      ['Break-even', 'BE · +3%'],
      ['Teilgewinn', ''],
    ]);
  });
});
