import { useMemo } from 'react';
import { Button } from '../../controls/Button';
import { Field } from '../../controls/Field';
import { Input } from '../../controls/Input';
import { CustomWindowDates, SampleWindowSelect } from '../../controls/SampleWindowSelect';
import { coreRules, deskStore, useDesk } from '../../store';
import { BotPromptSection } from './BotPromptSection';
import { ChipRow } from './ChipRow';
import { PanelFactsProvider } from './panelFacts';
import { IndicatorsSection, Note, RiskSection, RulesSection, SectionHeading } from './Sections';
import { SelectField } from './SelectField';
import { TIMEFRAME_OPTIONS } from './setupTables';

function NameInput(props: { placeholder?: string; 'aria-label'?: string }) {
  const name = useDesk((s) => s.cfg.name);
  return <Input {...props} value={name} onChange={(e) => deskStore().getState().setCfg({ name: e.target.value })} />;
}

/**
 * The settings of the strategy: saved strategies and presets, name, timeframe and window, the
 * switched-on indicators, the rules, risk and sizing, and the bot brief. Editing never runs.
 */
export function SetupPanel() {
  const cfg = useDesk((s) => s.cfg);
  const hasResult = useDesk((s) => s.result !== null);
  const timeframe = cfg.timeframe;
  // Before the first run, number fields fall back to the hints that follow from the configuration alone.
  const facts = useMemo(
    () => ({ normalized: coreRules().normalizeConfig(cfg), smallAccount: hasResult ? {} : coreRules().smallAccountHints(cfg) }),
    [cfg, hasResult],
  );
  const store = () => deskStore().getState();

  return (
    <PanelFactsProvider facts={facts}>
      <div data-slot="setup-panel" className="grid gap-5 p-3">
        <ChipRow />

        <div className="flex justify-center">
          <Button variant="outline" className="h-12 min-w-[240px] text-base" onClick={() => store().clearFields()}>
            Felder leeren
          </Button>
        </div>

        <section aria-label="Preset speichern" className="grid gap-2">
          <SectionHeading>Preset speichern</SectionHeading>
          <Note>Name setzen und speichern — erscheint oben in der Liste, Klick lädt.</Note>
          <div className="flex gap-2">
            <NameInput placeholder="Preset-Name" aria-label="Preset-Name" />
            <Button variant="outline" onClick={() => store().saveCurrent()}>
              Speichern
            </Button>
          </div>
        </section>

        <Field label="Strategie-Name">
          <NameInput />
        </Field>

        <div className="grid gap-1">
          <div className="grid grid-cols-2 gap-1">
            <SelectField
              className="min-w-0"
              label="Timeframe"
              aria-label="Timeframe"
              options={TIMEFRAME_OPTIONS}
              value={timeframe}
              onChange={(v) => store().setCfg({ timeframe: v })}
            />
            <div className="grid min-w-0 content-start gap-1.5 p-1.5">
              <span className="text-xs font-medium text-muted">Zeitraum</span>
              <SampleWindowSelect withDates={false} />
            </div>
          </div>
          {/* The days of an own window span both columns, so neither select is pushed out of line. */}
          <CustomWindowDates />
          <Note className="px-1.5">
            1 Woche / 1 Monat / 6 Monate ab letzter Kerze. Indikatoren bekommen Vorlauf-Kerzen, Trades erst im gewählten Fenster.
          </Note>
        </div>

        <IndicatorsSection />
        <RulesSection />
        <RiskSection />
        <BotPromptSection />
      </div>
    </PanelFactsProvider>
  );
}
