import { describe, expect, it } from 'vitest';
import type { ConfigRules } from '../../engine/rules';
import type { StrategyConfig } from '../../engine/types';
import { readSaved, STORAGE_KEYS, writeSaved, type KeyValueStorage } from './persistence';

class MemoryStorage implements KeyValueStorage {
  readonly items = new Map<string, string>();
  refuse = false;
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    if (this.refuse) throw new DOMException('voll', 'QuotaExceededError');
    this.items.set(key, value);
  }
}

// The rules read a record whose cfg is an object; anything else is what a newer version might write.
const rules = {
  completeConfig(stored: unknown): StrategyConfig {
    if (stored === null || typeof stored !== 'object' || Array.isArray(stored)) throw new Error('kein Datensatz');
    return stored as StrategyConfig;
  },
} as unknown as ConfigRules;

const strategy = (name: string) => ({ name, cfg: { name } as unknown as StrategyConfig });

describe('writeSaved', () => {
  const future = { name: 'Neu', cfg: 'v9:…' };
  const rows: { name: string; stored: string | null; list: ReturnType<typeof strategy>[]; want: unknown[] }[] = [
    { name: 'nothing stored', stored: null, list: [strategy('A')], want: [strategy('A')] },
    { name: 'a stored value that is no list', stored: '{"x":1}', list: [strategy('A')], want: [strategy('A')] },
    {
      name: 'unreadable entries stay, as stored, after the list',
      stored: JSON.stringify([strategy('Alt'), future, 7]),
      list: [strategy('A')],
      want: [strategy('A'), future, 7],
    },
    { name: 'an empty list keeps them too', stored: JSON.stringify([future]), list: [], want: [future] },
  ];
  it.each(rows)('$name', ({ stored, list, want }) => {
    const storage = new MemoryStorage();
    if (stored !== null) storage.items.set(STORAGE_KEYS.saved, stored);
    expect(writeSaved(storage, rules, list)).toBe(true);
    expect(JSON.parse(storage.items.get(STORAGE_KEYS.saved)!)).toEqual(want);
  });

  it('a load and a save in a row lose nothing', () => {
    const storage = new MemoryStorage();
    storage.items.set(STORAGE_KEYS.saved, JSON.stringify([strategy('A'), future, strategy('B')]));
    const loaded = readSaved(storage, rules);
    expect(loaded.map((s) => s.name)).toEqual(['A', 'B']);
    writeSaved(storage, rules, [strategy('C'), ...loaded]);
    writeSaved(storage, rules, readSaved(storage, rules));
    expect(JSON.parse(storage.items.get(STORAGE_KEYS.saved)!)).toEqual([strategy('C'), strategy('A'), strategy('B'), future]);
  });

  it('a refused write says so', () => {
    const storage = new MemoryStorage();
    storage.refuse = true;
    expect(writeSaved(storage, rules, [strategy('A')])).toBe(false);
    expect(writeSaved(null, rules, [strategy('A')])).toBe(false);
  });
});
