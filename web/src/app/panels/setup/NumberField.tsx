import { useEffect, useState } from 'react';
import { Lock, LockOpen } from 'lucide-react';
import { cn } from '../../controls/cn';
import { Input } from '../../controls/Input';
import { deskStore, useDesk } from '../../store';
import { boundsNote, effectiveNote, fieldText, readTyped, shownValue } from './fieldInput';
import { useFieldHint, usePanelFacts } from './panelFacts';
import { hintFrameClass, hintLine, hintTone } from './hintStyle';
import type { FieldSpec } from './setupTables';

export interface NumberFieldProps {
  field: FieldSpec;
  /** Overrides the field's label (the stop field names its mode). */
  label?: string;
  /** Shows the stored positive distance with a leading minus and stores the absolute value typed. */
  negative?: boolean;
  className?: string;
}

/** A number input bound to one configuration key, with its lock, hint and bounds lines. */
export function NumberField({ field, label = field.label, negative = false, className }: NumberFieldProps) {
  const { key, lock } = field;
  const stored = useDesk((s) => s.cfg[key]);
  const locked = useDesk((s) => (lock ? s.cfg[lock] !== false : false));
  const tuneHint = useFieldHint(key);
  const hint = locked ? null : tuneHint;
  const shown = shownValue(stored, negative);

  const [text, setText] = useState(() => fieldText(stored, negative));
  const [focused, setFocused] = useState(false);
  // Outside the focus the text follows the store (loading, undo, searches).
  useEffect(() => {
    if (!focused) setText(fieldText(shown));
  }, [shown, focused]);

  const onChange = (raw: string) => {
    if (locked) return;
    const typed = readTyped(raw, negative);
    setText(typed.text);
    if (typed.store !== null) deskStore().getState().setCfg({ [key]: typed.store });
  };

  const toggleLock = () => {
    if (lock) deskStore().getState().setCfg({ [lock]: !locked });
  };

  // An empty field the engine fills with its default says so; any other value outside the usual
  // range is flagged, never changed.
  const effective = usePanelFacts().normalized?.[key];
  const filled = locked ? null : effectiveNote(stored, effective, negative);
  const bounds = locked || filled ? null : boundsNote(typeof stored === 'number' ? stored : 0, field);
  const lockText = locked ? 'Schloss öffnen' : 'Schloss schließen';
  const inputId = `setup-field-${key}`;

  return (
    <div
      data-slot="number-field"
      data-key={key}
      className={cn(
        'grid min-w-0 grid-cols-1 content-start gap-1.5 rounded-sm border border-transparent p-1.5',
        locked && 'border-border/80 bg-surface-2/40',
        hint && hintFrameClass(hint),
        className,
      )}
    >
      <label htmlFor={inputId} className="text-xs font-medium text-muted">
        {label}
      </label>
      <div className="flex gap-1.5">
        <Input
          id={inputId}
          type="text"
          inputMode="decimal"
          lang="de"
          autoComplete="off"
          placeholder="0"
          value={text}
          disabled={locked}
          onFocus={() => setFocused(true)}
          onBlur={() => {
            setFocused(false);
            setText(fieldText(shown));
          }}
          onChange={(e) => onChange(e.target.value)}
          className="min-w-0 disabled:cursor-not-allowed disabled:opacity-70"
        />
        {lock && (
          <button
            type="button"
            title={lockText}
            aria-label={`${label} ${lockText}`}
            aria-pressed={locked}
            onMouseDown={(e) => e.preventDefault()}
            onClick={toggleLock}
            className={cn(
              'grid size-11 shrink-0 place-items-center rounded-sm border transition-colors duration-150',
              'outline-none focus-visible:ring-2 focus-visible:ring-accent/50',
              locked ? 'border-fg/40 text-fg' : 'border-border text-muted hover:text-fg',
            )}
          >
            {locked ? <Lock className="size-4" aria-hidden /> : <LockOpen className="size-4" aria-hidden />}
          </button>
        )}
      </div>
      {locked && <p className="text-[10px] leading-tight text-hint">Schloss zu — Suchen ändern den Wert nicht</p>}
      {hint && (
        <p data-slot="hint-line" className={cn('text-[10px] leading-tight', hintTone(hint) === 'gain' ? 'text-gain' : 'text-loss')}>
          {hintLine(hint)}
        </p>
      )}
      {filled && (
        <p data-slot="effective-line" className="text-[10px] leading-tight text-subtle">
          {filled}
        </p>
      )}
      {bounds && (
        <p data-slot="bounds-line" className="text-[10px] leading-tight text-hint">
          {bounds}
        </p>
      )}
    </div>
  );
}
