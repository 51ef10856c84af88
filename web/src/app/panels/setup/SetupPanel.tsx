import { Field } from '../../controls/Field';
import { SampleWindowSelect } from '../../controls/SampleWindowSelect';
import { coreRules, deskStore, useDesk } from '../../store';

/**
 * The settings of the strategy. The full panel (signal families, filters, exits, sizing, presets,
 * saved strategies) replaces this file; until then it offers the two choices every run needs.
 */
export function SetupPanel() {
  const timeframe = useDesk((s) => s.cfg.timeframe);
  const timeframes = coreRules().tables().timeframes;
  return (
    <div className="grid gap-2 p-3" data-slot="setup-panel">
      <Field label="Timeframe">
        <select
          aria-label="Timeframe"
          value={timeframe}
          onChange={(e) => deskStore().getState().setCfg({ timeframe: e.target.value })}
          className="h-11 w-full rounded-sm border border-border bg-bg px-3 text-sm text-fg outline-none focus:border-accent/50 focus:ring-2 focus:ring-accent/30"
        >
          {timeframes.map((t) => (
            <option key={t.id} value={t.id}>
              {t.label}
            </option>
          ))}
        </select>
      </Field>
      <Field label="Zeitraum">
        <SampleWindowSelect />
      </Field>
    </div>
  );
}
