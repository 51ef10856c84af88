import type { ReactNode } from 'react';
import { cn } from '../controls/cn';
import type { Tone } from '../panels/overview/overviewTexts';

/** A panel card: surface, border, medium radius. */
export function Card({ className, children, ...rest }: { className?: string; children: ReactNode } & Record<`data-${string}`, string>) {
  return (
    <section className={cn('rounded-md border border-border bg-surface p-4', className)} {...rest}>
      {children}
    </section>
  );
}

/** Small upper-case caption of a card. */
export function CardTitle({ children, className }: { children: ReactNode; className?: string }) {
  return <h2 className={cn('text-xs font-medium uppercase tracking-[0.14em] text-subtle', className)}>{children}</h2>;
}

export function toneClass(tone: Tone | 'fg' | undefined): string {
  switch (tone) {
    case 'gain':
      return 'text-gain';
    case 'loss':
      return 'text-loss';
    case 'muted':
      return 'text-muted';
    default:
      return 'text-fg';
  }
}

/** A key figure: caption over a large monospaced value in its tone. */
export function FigureCard({
  label,
  value,
  tone,
  title,
  note,
}: {
  label: string;
  value: string;
  tone?: Tone;
  title?: string;
  note?: string;
}) {
  return (
    <div className="min-w-0 rounded-md border border-border bg-surface p-3" data-slot="figure" title={title}>
      <div className="truncate text-[11px] font-medium uppercase tracking-[0.12em] text-subtle">{label}</div>
      <div className={cn('font-mono text-lg leading-snug tabular-nums break-words', toneClass(tone ?? undefined))} data-slot="figure-value">
        {value}
      </div>
      {note && (
        <div className="text-[11px] text-hint" data-slot="figure-note">
          {note}
        </div>
      )}
    </div>
  );
}
