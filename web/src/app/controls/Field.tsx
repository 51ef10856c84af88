import type { ReactNode } from 'react';
import { cn } from './cn';

/** Colour of a field's hint line: up/on good, down/off bad, anything else advice. */
export function hintToneClass(tone?: string | null): string {
  if (tone === 'up' || tone === 'on') return 'text-gain';
  if (tone === 'down' || tone === 'off') return 'text-loss';
  return 'text-hint';
}

export interface FieldProps {
  label: ReactNode;
  children: ReactNode;
  hint?: ReactNode;
  hintTone?: string | null;
  className?: string;
}

export function Field({ label, children, hint, hintTone, className }: FieldProps) {
  return (
    <label data-slot="field" className={cn('grid gap-1.5 p-1.5', className)}>
      <span className="text-xs font-medium text-muted">{label}</span>
      {children}
      {hint != null && hint !== '' && (
        <span data-slot="field-hint" className={cn('text-[10px]', hintToneClass(hintTone))}>
          {hint}
        </span>
      )}
    </label>
  );
}
