import { useEffect, useState } from 'react';
import { coreRules, deskStore, useDesk } from '../store';
import { cn } from './cn';
import { Field } from './Field';
import { germanDay, parseGermanDay } from './format';
import { Input } from './Input';

const THIRTY_DAYS = 2_592_000;

export interface SampleWindowSelectProps {
  /** Start a run after every change (result header); off in the setup panel. */
  autoRun?: boolean;
  /** Show the "Von/Bis" fields of an own window below the select; off where the caller places them. */
  withDates?: boolean;
  className?: string;
}

/** Where the data of the timeframe ends: its base series' end, or the last run's bars when they go further. */
function dataEnd(timeframe: string): number {
  const rules = coreRules();
  const { bars } = deskStore().getState();
  const end = rules.dataEnd(timeframe);
  const sameBase = bars.length > 0 && rules.baseSeriesFor(bars.timeframe) === rules.baseSeriesFor(timeframe);
  const known = Math.max(end, sameBase ? bars.last : 0);
  return known > 0 ? known : Math.floor(Date.now() / 1000);
}

export function SampleWindowSelect({ autoRun = false, withDates = true, className }: SampleWindowSelectProps) {
  const sampleWindow = useDesk((s) => s.cfg.sampleWindow || 'all');
  const running = useDesk((s) => s.running);
  const rules = coreRules();
  const windows = rules.tables().sampleWindows;

  const chooseWindow = (id: string) => {
    const { cfg, setCfg } = deskStore().getState();
    if (id === 'custom') {
      const end = dataEnd(cfg.timeframe);
      setCfg({
        sampleWindow: 'custom',
        sampleFrom: cfg.sampleFrom || rules.formatDay(end - THIRTY_DAYS),
        sampleTo: cfg.sampleTo || rules.formatDay(end),
      });
    } else {
      setCfg({ sampleWindow: id });
    }
    if (autoRun) deskStore().getState().run(true);
  };

  return (
    <div data-slot="sample-window-select" className={cn('grid min-w-0 gap-2', className)}>
      <select
        aria-label="Zeitraum"
        value={sampleWindow}
        disabled={autoRun && running}
        onChange={(e) => chooseWindow(e.target.value)}
        className="h-11 w-full min-w-0 rounded-sm border border-border bg-bg px-3 text-sm text-fg outline-none focus:border-accent/50 focus:ring-2 focus:ring-accent/30 disabled:opacity-40"
      >
        {windows.map((w) => (
          <option key={w.id} value={w.id}>
            {w.label}
          </option>
        ))}
      </select>
      {withDates && <CustomWindowDates autoRun={autoRun} />}
    </div>
  );
}

/**
 * The "Von/Bis" days of an own window, typed and shown as TT.MM.JJJJ (UTC) whatever the system's
 * language; nothing while another window is chosen. A start after the end is named at once, and
 * the run refuses it with the same words.
 */
export function CustomWindowDates({ autoRun = false, className }: { autoRun?: boolean; className?: string }) {
  const sampleWindow = useDesk((s) => s.cfg.sampleWindow || 'all');
  const sampleFrom = useDesk((s) => s.cfg.sampleFrom);
  const sampleTo = useDesk((s) => s.cfg.sampleTo);
  if (sampleWindow !== 'custom') return null;

  const setDay = (field: 'sampleFrom' | 'sampleTo', iso: string) => {
    deskStore().getState().setCfg({ [field]: iso });
    if (autoRun && swapped(field === 'sampleFrom' ? iso : sampleFrom, field === 'sampleTo' ? iso : sampleTo) === false)
      deskStore().getState().run(true);
  };
  const order = swapped(sampleFrom, sampleTo);

  return (
    <div data-slot="custom-window" className={cn('grid min-w-0 gap-1', className)}>
      <div className="grid min-w-0 grid-cols-2 gap-2">
        <DayField label="Von (UTC)" value={sampleFrom} onDay={(iso) => setDay('sampleFrom', iso)} />
        <DayField label="Bis (UTC)" value={sampleTo} onDay={(iso) => setDay('sampleTo', iso)} />
      </div>
      {order && (
        <p className="px-1.5 text-xs text-loss" role="alert" data-testid="window-order">
          Von liegt nach Bis
        </p>
      )}
    </div>
  );
}

/** True when both stored days are set and the start lies after the end; null while one is empty. */
function swapped(from: string, to: string): boolean | null {
  if (!from || !to) return null;
  return from > to;
}

/** One day field: a draft while typing, taken over on leaving the field or Enter when it is a real day. */
function DayField({ label, value, onDay }: { label: string; value: string; onDay: (iso: string) => void }) {
  const [draft, setDraft] = useState(germanDay(value));
  const [bad, setBad] = useState(false);
  useEffect(() => {
    setDraft(germanDay(value));
    setBad(false);
  }, [value]);

  const commit = () => {
    if (draft.trim() === '') {
      setDraft(germanDay(value));
      setBad(false);
      return;
    }
    const iso = parseGermanDay(draft);
    if (iso === null) {
      setBad(true); // the typed text stays, so nothing is lost
      return;
    }
    setBad(false);
    if (iso !== value) onDay(iso);
    else setDraft(germanDay(value));
  };

  return (
    <Field label={label} className="min-w-0" hint={bad ? 'Datum als TT.MM.JJJJ' : undefined} hintTone="off">
      <Input
        type="text"
        inputMode="numeric"
        autoComplete="off"
        placeholder="TT.MM.JJJJ"
        aria-label={label}
        maxLength={10}
        value={draft}
        aria-invalid={bad || undefined}
        className={cn('min-w-0 px-2', bad && 'border-loss')}
        onChange={(e) => setDraft(e.target.value)}
        onBlur={commit}
        onKeyDown={(e) => {
          if (e.key === 'Enter') commit();
        }}
      />
    </Field>
  );
}
