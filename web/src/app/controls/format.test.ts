import { describe, expect, it } from 'vitest';
import {
  formatDate,
  formatDateTime,
  formatInputNumber,
  formatPct,
  formatSpan,
  formatUsdc,
  germanDay,
  parseDecimal,
  parseGermanDay,
} from './format';

describe('formatUsdc', () => {
  it.each([
    [-1234.5, 2, '\u22121.234,50 USDC'],
    [1234.5, undefined, '1.235 USDC'],
    [0, 2, '0,00 USDC'],
    [999.994, 2, '999,99 USDC'],
    [1234567.891, 0, '1.234.568 USDC'],
    [-5, 0, '\u22125 USDC'],
    [12.5, 1, '12,5 USDC'],
  ])('%s with %s decimals → %s', (value, decimals, expected) => {
    expect(formatUsdc(value, decimals)).toBe(expected);
  });
});

describe('formatPct', () => {
  it.each([
    [0.1234, undefined, '+12.3%'],
    [-0.05, 2, '\u22125.00%'],
    [0, undefined, '+0.0%'],
    [-0, undefined, '+0.0%'],
    [1.5, 0, '+150%'],
    [-0.0004, 1, '\u22120.0%'],
    [12.3456, 1, '+1234.6%'],
  ])('%s with %s decimals → %s', (fraction, decimals, expected) => {
    expect(formatPct(fraction, decimals)).toBe(expected);
  });
});

describe('formatDateTime', () => {
  it.each([
    [1704462300, '05.01.2024, 13:45'],
    [0, '01.01.1970, 00:00'],
    [1577836800, '01.01.2020, 00:00'],
    [1788220800 - 60, '31.08.2026, 23:59'],
  ])('%s → %s', (seconds, expected) => {
    expect(formatDateTime(seconds)).toBe(expected);
  });
});

describe('formatSpan', () => {
  it.each([
    [0, 1704462300, '–'],
    [1704462300, 0, '–'],
    [-5, 100, '–'],
    [1577836800, 1577836800 + 31557600 * 1.5, '01.01.2020, 00:00 → 01.07.2021, 21:00 UTC · 1.5 J'],
    [1704067200, 1704067200 + 86400, '01.01.2024, 00:00 → 02.01.2024, 00:00 UTC · 0.0 J'],
  ])('%s – %s → %s', (from, to, expected) => {
    expect(formatSpan(from, to)).toBe(expected);
  });
});

describe('parseDecimal', () => {
  it.each<[string, number | null]>([
    ['1,5', 1.5],
    ['1.5', 1.5],
    [' 2 500,25 ', 2500.25],
    ['-3', -3],
    ['+4', 4],
    ['1e3', 1000],
    ['-1,5e-2', -0.015],
    ['.5', 0.5],
    ['5.', 5],
    ['-', null],
    ['.', null],
    ['-.', null],
    ['', null],
    ['   ', null],
    ['abc', null],
    ['1,2,3', null],
    ['1.234,5', null],
    ['0x10', null],
    ['1e999', null],
    ['Infinity', null],
  ])('%j → %s', (text, expected) => {
    expect(parseDecimal(text)).toBe(expected);
  });
});

describe('formatInputNumber', () => {
  it.each([
    [0, ''],
    [NaN, ''],
    [Infinity, ''],
    [1.5, '1,5'],
    [-0.885, '-0,885'],
    [10000, '10000'],
    [0.1 + 0.2, '0,30000000000000004'],
    [0.0000001, '0,0000001'],
    [-2.5e-7, '-0,00000025'],
    [1e21, '1000000000000000000000'],
  ])('%s → %j', (value, expected) => {
    expect(formatInputNumber(value)).toBe(expected);
  });
});

// Dates read TT.MM.JJJJ in UTC whatever the system's language: "11.10.2025" is the 11th of October.
describe('German days', () => {
  it.each([
    [1_760_140_800, '11.10.2025'],
    [1_760_140_800 + 86_399, '11.10.2025'],
    [0, '01.01.1970'],
  ])('formatDate(%d) = %s', (seconds, text) => expect(formatDate(seconds)).toBe(text));

  it.each([
    ['2025-10-11', '11.10.2025'],
    ['', ''],
    ['11/10/2025', '11/10/2025'],
  ])('germanDay(%j) = %j', (iso, text) => expect(germanDay(iso)).toBe(text));

  it.each([
    ['11.10.2025', '2025-10-11'],
    ['1.2.2024', '2024-02-01'],
    [' 29.02.2024 ', '2024-02-29'],
    ['29.02.2025', null],
    ['31.04.2025', null],
    ['00.01.2025', null],
    ['11/10/2025', null],
    ['2025-10-11', null],
    ['', null],
  ])('parseGermanDay(%j) = %j', (text, iso) => expect(parseGermanDay(text)).toBe(iso));
});
