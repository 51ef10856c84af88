import { describe, expect, it } from 'vitest';
import { buttonVariants } from './Button';
import { cn } from './cn';
import { hintToneClass } from './Field';
import { sortMarker } from './SortHeader';

const classes = (s: string) => s.split(/\s+/).filter(Boolean);

describe('Button classes', () => {
  it.each([
    ['default', 'default', ['bg-accent', 'text-accent-fg', 'hover:bg-fg', 'h-11', 'px-4']],
    ['ghost', 'sm', ['bg-transparent', 'text-muted', 'hover:bg-surface-2', 'hover:text-fg', 'h-9', 'px-3', 'text-xs']],
    ['outline', 'icon', ['border', 'border-border', 'text-fg', 'hover:bg-surface-2', 'h-11', 'w-11']],
    ['danger', 'default', ['bg-loss/20', 'text-loss', 'hover:bg-loss/30']],
  ] as const)('%s / %s', (variant, size, expected) => {
    const got = classes(buttonVariants({ variant, size }));
    for (const c of expected) expect(got).toContain(c);
    for (const c of ['disabled:pointer-events-none', 'disabled:opacity-40', 'focus-visible:ring-accent/50', 'rounded-sm']) {
      expect(got).toContain(c);
    }
  });

  it('lets caller classes win over conflicting defaults', () => {
    const got = classes(cn(buttonVariants(), 'h-9 bg-hint/10 text-xs text-fg rounded-md'));
    expect(got).toEqual(expect.arrayContaining(['h-9', 'bg-hint/10', 'text-xs', 'text-fg', 'rounded-md']));
    for (const gone of ['h-11', 'bg-accent', 'text-sm', 'text-accent-fg', 'rounded-sm']) expect(got).not.toContain(gone);
    expect(got).toContain('px-4'); // no conflict, kept
  });
});

describe('Field hint tone', () => {
  it.each([
    ['up', 'text-gain'],
    ['on', 'text-gain'],
    ['down', 'text-loss'],
    ['off', 'text-loss'],
    ['neutral', 'text-hint'],
    [undefined, 'text-hint'],
    [null, 'text-hint'],
  ])('%s → %s', (tone, expected) => expect(hintToneClass(tone)).toBe(expected));
});

describe('SortHeader marker', () => {
  it.each([
    [true, 'asc', '↑'],
    [true, 'desc', '↓'],
    [false, 'asc', '↕'],
    [false, 'desc', '↕'],
  ] as const)('active %s, %s → %s', (active, dir, expected) => expect(sortMarker(active, dir)).toBe(expected));
});
