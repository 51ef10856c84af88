import { useMemo, type ReactNode } from 'react';
import { cn } from '../../controls/cn';
import { coreRules, deskStore, useDesk } from '../../store';
import { AddMenu } from './AddMenu';
import { legendShown, suggestions } from './hintStyle';
import { IndicatorBlocks } from './IndicatorBlocks';
import { marginLine, type MarginPart } from './marginLine';
import { NumberField } from './NumberField';
import { indicators, RULES, FIELDS } from './setupTables';
import { Switch } from './Switch';

export function SectionHeading({ children }: { children: ReactNode }) {
  return <h3 className="text-[11px] font-medium tracking-[0.14em] text-subtle uppercase">{children}</h3>;
}

export function Note({ children, className }: { children: ReactNode; className?: string }) {
  return <p className={cn('text-xs leading-snug text-subtle', className)}>{children}</p>;
}

/** Shown when some tuning hint matters: how to read the colours. */
function HintLegend() {
  const shown = useDesk((s) => legendShown(s.tuneHints));
  if (!shown) return null;
  return (
    <p data-slot="hint-legend" className="text-xs text-muted">
      <span className="font-medium text-gain">Grün ↑</span> Wert erhöhen · <span className="font-medium text-loss">Rot ↓</span> Wert senken ·
      dicker Rand = spürbarer Hebel. Schalter grün = einschalten, rot = aus.
    </p>
  );
}

/** Switches that are off but whose tuning hint says switching them on would help. */
function SuggestionBox() {
  const tuneHints = useDesk((s) => s.tuneHints);
  const cfg = useDesk((s) => s.cfg);
  const entries = suggestions([...indicators(), ...RULES], tuneHints, cfg);
  if (entries.length === 0) return null;
  return (
    <div data-slot="suggestion-box" className="grid gap-2 rounded-sm border border-gain/40 bg-gain/10 p-2">
      <p className="text-[10px] font-medium tracking-wider text-gain uppercase">Einschalten würde helfen</p>
      <div className="flex flex-wrap gap-1.5">
        {entries.map((e) => (
          <button
            key={e.key}
            type="button"
            title={e.note || undefined}
            onClick={() => deskStore().getState().setCfg({ [e.key]: true })}
            className="rounded-sm border border-gain/40 px-2 py-1 text-left text-[11px] text-fg transition-colors duration-150 hover:bg-gain/15"
          >
            + {e.title}
            {e.note ? ` · ${e.note}` : ''}
          </button>
        ))}
      </div>
    </div>
  );
}

export function IndicatorsSection() {
  return (
    <section aria-label="Indikatoren" className="grid gap-3">
      <SectionHeading>Indikatoren</SectionHeading>
      <HintLegend />
      <SuggestionBox />
      <Note>Nur eingeschaltete Blöcke. Über das Menü weitere dazu.</Note>
      <IndicatorBlocks />
      <AddMenu placeholder="+ Indikator hinzufügen" entries={indicators()} />
    </section>
  );
}

export function RulesSection() {
  const onKeys = useDesk((s) => RULES.filter((r) => s.cfg[r.key] === true).map((r) => r.key).join(','));
  const useBe = useDesk((s) => s.cfg.useBe === true);
  const usePartial = useDesk((s) => s.cfg.usePartial === true);
  const useAtr = useDesk((s) => s.cfg.useAtr === true);
  const on = RULES.filter((r) => onKeys.split(',').includes(r.key));
  return (
    <section aria-label="Regeln" className="grid gap-3">
      <SectionHeading>Regeln</SectionHeading>
      <Note>Nur aktive Regeln. Stop / TP bleiben sichtbar.</Note>
      {on.length > 0 && (
        <div className="grid grid-cols-2 gap-1.5">
          {on.map((r) => (
            <Switch key={r.key} label={r.title} field={r.key} />
          ))}
        </div>
      )}
      {useBe && (
        <div className="grid grid-cols-2 gap-1">
          <NumberField field={FIELDS.bePct} />
        </div>
      )}
      {usePartial && (
        <div className="grid grid-cols-2 gap-1">
          <NumberField field={FIELDS.partialPct} />
          <NumberField field={FIELDS.partialAt} />
        </div>
      )}
      <AddMenu placeholder="+ Regel hinzufügen" entries={RULES} />
      <div className="grid grid-cols-2 gap-1">
        {/* The percent stop is a distance below the entry: shown negative, stored positive. */}
        <NumberField field={FIELDS.stopAtr} label={useAtr ? 'Stop (ATR)' : 'SL %'} negative={!useAtr} />
        {useAtr && <NumberField field={FIELDS.tpAtr} />}
        <NumberField field={FIELDS.tpPct} />
        <NumberField field={FIELDS.trailAtr} />
        <NumberField field={FIELDS.trailArmAtr} />
        <NumberField field={FIELDS.timeStopBars} />
        <NumberField field={FIELDS.cooldownBars} />
      </div>
    </section>
  );
}

function Parts({ parts }: { parts: MarginPart[] }) {
  return (
    <>
      {parts.map((p, i) =>
        p.strong ? (
          <span key={i} className="text-fg">
            {p.text}
          </span>
        ) : (
          p.text
        ),
      )}
    </>
  );
}

function MarginLineView() {
  const cfg = useDesk((s) => s.cfg);
  const line = useMemo(() => {
    const rules = coreRules();
    return marginLine(cfg, rules.leverageInfo(cfg.leverage), rules.fixedMargin(cfg));
  }, [cfg]);
  return (
    <p data-slot="margin-line" className="px-1.5 text-xs leading-relaxed text-muted tabular-nums">
      <Parts parts={line.first} />
      {line.liquidation && (
        <>
          <br />
          <Parts parts={line.liquidation} />
        </>
      )}
    </p>
  );
}

export function RiskSection() {
  return (
    <section aria-label="Risiko / Futures" className="grid gap-3">
      <SectionHeading>Risiko / Futures</SectionHeading>
      <Switch label="Size = Kapital × Hebel" field="sizeByLeverage" />
      <div className="grid grid-cols-2 gap-1">
        <NumberField field={FIELDS.capital} />
        <NumberField field={FIELDS.leverage} />
      </div>
      <MarginLineView />
      <div className="grid grid-cols-2 gap-1">
        <NumberField field={FIELDS.riskPct} />
        <NumberField field={FIELDS.longRiskMult} />
        <NumberField field={FIELDS.shortRiskMult} />
        <NumberField field={FIELDS.feePct} />
        <NumberField field={FIELDS.slipBps} />
        <NumberField field={FIELDS.ddThrottle} />
      </div>
    </section>
  );
}
