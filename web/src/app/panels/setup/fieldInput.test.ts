import { describe, expect, it } from 'vitest';
import { boundsNote, effectiveNote, fieldText, readTyped, shownValue } from './fieldInput';

describe('readTyped', () => {
  const rows: { raw: string; negative?: boolean; text: string; store: number | null }[] = [
    { raw: '1,5', text: '1,5', store: 1.5 },
    { raw: '1.5', text: '1.5', store: 1.5 },
    { raw: '-', text: '-', store: null },
    { raw: '.', text: '.', store: null },
    { raw: '-.', text: '-.', store: null },
    { raw: '', text: '', store: 0 },
    { raw: '   ', text: '  ', store: 0 },
    { raw: '1.000,5', text: '1.000,5', store: null },
    { raw: 'abc', text: 'abc', store: null },
    { raw: '1e3', text: '1e3', store: 1000 },
    { raw: '1e999', text: '1e999', store: null },
    { raw: ' 12', text: '12', store: 12 },
    { raw: '1 2 3', text: '12 3', store: 123 },
    { raw: '-100', text: '-100', store: -100 },
    { raw: '-0,4', negative: true, text: '-0,4', store: 0.4 },
    { raw: '0,6', negative: true, text: '0,6', store: 0.6 },
    { raw: '', negative: true, text: '', store: 0 },
  ];
  it.each(rows)('"$raw" (negative $negative) keeps "$text" and stores $store', ({ raw, negative, text, store }) => {
    expect(readTyped(raw, negative)).toEqual({ text, store });
  });
});

describe('shown value and text', () => {
  const rows: { stored: unknown; negative?: boolean; value: number; text: string }[] = [
    { stored: 1.5, value: 1.5, text: '1,5' },
    { stored: 0, value: 0, text: '' },
    { stored: undefined, value: 0, text: '' },
    { stored: 'x', value: 0, text: '' },
    { stored: Number.NaN, value: 0, text: '' },
    { stored: -100, value: -100, text: '-100' },
    { stored: 0.4, negative: true, value: -0.4, text: '-0,4' },
    { stored: -0.4, negative: true, value: -0.4, text: '-0,4' },
    { stored: 0, negative: true, value: 0, text: '' },
  ];
  it.each(rows)('$stored (negative $negative) shows $text', ({ stored, negative, value, text }) => {
    expect(shownValue(stored, negative)).toBe(value);
    expect(fieldText(stored, negative)).toBe(text);
  });
});

describe('boundsNote', () => {
  const rows: { value: number; bounds: { min?: number; max?: number }; note: string | null }[] = [
    { value: 5, bounds: { min: 2, max: 20 }, note: null },
    { value: 2, bounds: { min: 2, max: 20 }, note: null },
    { value: 20, bounds: { min: 2, max: 20 }, note: null },
    { value: 1, bounds: { min: 2, max: 20 }, note: 'Üblich: 2 bis 20' },
    { value: 21, bounds: { min: 2, max: 20 }, note: 'Üblich: 2 bis 20' },
    { value: 0, bounds: { min: 5 }, note: 'Üblich: ab 5' },
    { value: 0.05, bounds: { min: 0.1, max: 3 }, note: 'Üblich: 0,1 bis 3' },
    { value: 1000, bounds: { max: 125 }, note: 'Üblich: bis 125' },
    { value: -100, bounds: {}, note: null },
    { value: 0, bounds: { min: 0 }, note: null },
  ];
  it.each(rows)('$value in $bounds', ({ value, bounds, note }) => {
    expect(boundsNote(value, bounds)).toBe(note);
  });
});

describe('effectiveNote', () => {
  const rows: { stored: unknown; effective: unknown; negative?: boolean; note: string | null }[] = [
    { stored: 0, effective: 1, note: 'Leer: rechnet mit 1' },
    { stored: 0, effective: 0.5, note: 'Leer: rechnet mit 0,5' },
    { stored: 0, effective: 0.75, negative: true, note: 'Leer: rechnet mit -0,75' },
    { stored: undefined, effective: 20, note: 'Leer: rechnet mit 20' },
    { stored: 0, effective: 0, note: null },
    { stored: 0, effective: undefined, note: null },
    { stored: 3, effective: 3, note: null },
    { stored: -100, effective: -100, note: null },
  ];
  it.each(rows)('$stored read as $effective', ({ stored, effective, negative, note }) => {
    expect(effectiveNote(stored, effective, negative)).toBe(note);
  });
});
