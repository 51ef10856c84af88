import { coreRules, deskStore, useDesk } from '../store';
import { cn } from './cn';
import { Field } from './Field';
import { Input } from './Input';

const THIRTY_DAYS = 2_592_000;

export interface SampleWindowSelectProps {
  /** Start a run after every change (result header); off in the setup panel. */
  autoRun?: boolean;
  className?: string;
}

export function SampleWindowSelect({ autoRun = false, className }: SampleWindowSelectProps) {
  const sampleWindow = useDesk((s) => s.cfg.sampleWindow || 'all');
  const sampleFrom = useDesk((s) => s.cfg.sampleFrom);
  const sampleTo = useDesk((s) => s.cfg.sampleTo);
  const running = useDesk((s) => s.running);
  const rules = coreRules();
  const windows = rules.tables().sampleWindows;

  const afterChange = () => {
    if (autoRun) deskStore().getState().run(true);
  };

  const chooseWindow = (id: string) => {
    const { cfg, sampleEnd, setCfg } = deskStore().getState();
    if (id === 'custom') {
      const end = sampleEnd || Math.floor(Date.now() / 1000);
      setCfg({
        sampleWindow: 'custom',
        sampleFrom: cfg.sampleFrom || rules.formatDay(end - THIRTY_DAYS),
        sampleTo: cfg.sampleTo || rules.formatDay(end),
      });
    } else {
      setCfg({ sampleWindow: id });
    }
    afterChange();
  };

  const setDate = (field: 'sampleFrom' | 'sampleTo', value: string) => {
    deskStore().getState().setCfg({ [field]: value });
    afterChange();
  };

  return (
    <div data-slot="sample-window-select" className={cn('grid gap-2', className)}>
      <select
        aria-label="Zeitraum"
        value={sampleWindow}
        disabled={autoRun && running}
        onChange={(e) => chooseWindow(e.target.value)}
        className="h-11 w-full rounded-sm border border-border bg-bg px-3 text-sm text-fg outline-none focus:border-accent/50 focus:ring-2 focus:ring-accent/30 disabled:opacity-40"
      >
        {windows.map((w) => (
          <option key={w.id} value={w.id}>
            {w.label}
          </option>
        ))}
      </select>
      {sampleWindow === 'custom' && (
        <div className="grid grid-cols-2 gap-2">
          <Field label="Von (UTC)">
            <Input type="date" value={sampleFrom} onChange={(e) => setDate('sampleFrom', e.target.value)} />
          </Field>
          <Field label="Bis (UTC)">
            <Input type="date" value={sampleTo} onChange={(e) => setDate('sampleTo', e.target.value)} />
          </Field>
        </div>
      )}
    </div>
  );
}
