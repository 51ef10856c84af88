import type { ReactNode } from 'react';
import { Button } from '../../controls/Button';
import { coreRules, deskStore, useDesk, type ConfigPatch } from '../../store';
import { NumberField } from './NumberField';
import { SelectField } from './SelectField';
import { BLOCK_ORDER, FIELDS, HA_ENTRY_OPTIONS, HTF_MODE_OPTIONS, titleOf, type BoolKey } from './setupTables';
import { Switch } from './Switch';

function Help({ children }: { children: ReactNode }) {
  return <p className="col-span-2 px-1.5 text-[11px] leading-snug text-subtle">{children}</p>;
}

function timeframeLabel(id: string): string {
  return coreRules().tables().timeframes.find((t) => t.id === id)?.label ?? id;
}

function HeikinAshiContent() {
  const haPreset = useDesk((s) => s.cfg.haPreset);
  const entryMode = useDesk((s) => s.cfg.haEntryMode);
  const tables = coreRules().tables();
  const selected = tables.haPresets.find((p) => p.id === haPreset);
  const apply = (id: string) => {
    const { cfg, setCfg } = deskStore().getState();
    const next = coreRules().applyHaPreset(cfg, id);
    setCfg({
      useHa: next.useHa,
      haPreset: next.haPreset,
      haNoWickOpen: next.haNoWickOpen,
      haFullBody: next.haFullBody,
      haCloseBeyond: next.haCloseBeyond,
      haEntryMode: next.haEntryMode,
      haWaitBars: next.haWaitBars,
      haEmaSignal: next.haEmaSignal,
      haEmaEntry: next.haEmaEntry,
    });
  };
  return (
    <>
      <div className="col-span-2 grid gap-2 px-1.5">
        <p className="text-[11px] text-subtle">Was-wäre-wenn (oder unten selbst bauen):</p>
        <div className="flex flex-wrap gap-1.5">
          {tables.haPresets.map((p) => (
            <Button key={p.id} size="sm" variant={p.id === haPreset ? 'default' : 'outline'} aria-pressed={p.id === haPreset} onClick={() => apply(p.id)}>
              {p.label}
            </Button>
          ))}
        </div>
        <p data-slot="ha-preset-hint" className="text-[11px] leading-snug text-muted">
          {selected ? selected.hint : tables.haCustomHint}
        </p>
      </div>
      <NumberField field={FIELDS.haEmaSignal} />
      <NumberField field={FIELDS.haEmaEntry} />
      <NumberField field={FIELDS.haStopEma} />
      <div />
      <Switch label="Nur erste Kerze nach EMA-Bruch" field="haBreakFirst" />
      <Switch label="Kein Docht am Open" field="haNoWickOpen" />
      <Switch label="Ganze Kerze jenseits EMA" field="haFullBody" />
      <Switch label="HA-Close jenseits EMA" field="haCloseBeyond" />
      <SelectField
        label="Einstieg"
        options={HA_ENTRY_OPTIONS}
        value={entryMode}
        onChange={(v) => deskStore().getState().setCfg({ haEntryMode: v, haPreset: 'custom' })}
      />
      <NumberField field={FIELDS.haWaitBars} />
    </>
  );
}

function MultiTfContent() {
  const timeframe = useDesk((s) => s.cfg.timeframe);
  const htfTimeframe = useDesk((s) => s.cfg.htfTimeframe);
  const htfMode = useDesk((s) => s.cfg.htfMode) || 'ema';
  const rules = coreRules();
  const higher = rules.higherTimeframes(timeframe);
  const fallback = rules.defaultHtf(timeframe);
  const shownHtf = higher.includes(htfTimeframe) ? htfTimeframe : fallback;
  const setCfg = (patch: ConfigPatch) => deskStore().getState().setCfg({ ...patch, useHtfBias: true });
  return (
    <>
      {higher.length > 0 ? (
        <SelectField
          label="Higher TF"
          options={higher.map((id) => ({ value: id, text: timeframeLabel(id) }))}
          value={shownHtf}
          onChange={(v) => setCfg({ htfTimeframe: v })}
        />
      ) : (
        <Help>Kein höherer Timeframe über {timeframeLabel(timeframe)}.</Help>
      )}
      <SelectField label="Bias" options={HTF_MODE_OPTIONS} value={htfMode} onChange={(v) => setCfg({ htfMode: v })} />
      {htfMode !== 'ha' && htfMode !== 'structure' && <NumberField field={FIELDS.htfEma} />}
      <Help>
        Nur die zuletzt <span className="text-fg">geschlossene</span> HTF-Kerze zählt — kein Lookahead. Long nur mit bullischem Bias, Short nur
        mit bärischem. {timeframeLabel(timeframe)} ← {timeframeLabel(htfTimeframe || fallback)}.
      </Help>
    </>
  );
}

/** The content of each block under its switch; blocks without an entry show the switch only. */
const CONTENT: Partial<Record<BoolKey, () => ReactNode>> = {
  useHa: () => <HeikinAshiContent />,
  useEma: () => (
    <>
      <NumberField field={FIELDS.emaFast} />
      <NumberField field={FIELDS.emaSlow} />
      <Switch label="Kreuz von unten (Long)" field="emaCrossUp" />
      <Switch label="Kreuz von oben (Short)" field="emaCrossDown" />
    </>
  ),
  useTrend: () => (
    <>
      <NumberField field={FIELDS.emaTrend} />
      <NumberField field={FIELDS.slopeLookback} />
    </>
  ),
  useHtfBias: () => <MultiTfContent />,
  useMacd: () => (
    <>
      <NumberField field={FIELDS.macdFast} />
      <NumberField field={FIELDS.macdSlow} />
      <NumberField field={FIELDS.macdSignal} />
    </>
  ),
  useRsi: () => (
    <>
      <NumberField field={FIELDS.rsiLen} />
      <NumberField field={FIELDS.rsiOversold} />
      <NumberField field={FIELDS.rsiOverbought} />
    </>
  ),
  useDonchian: () => <NumberField field={FIELDS.donchianLen} />,
  useVwap: () => (
    <>
      <NumberField field={FIELDS.vwapLen} />
      <Help>Fair Value des Tages. Long wenn Preis über VWAP, Short darunter. Mit ADX ≥ 25 als Trendfilter.</Help>
    </>
  ),
  useVp: () => (
    <>
      <NumberField field={FIELDS.vpLookback} />
      <NumberField field={FIELDS.vpValueArea} />
      <Help>Breakout über VAH (Long) / unter VAL (Short). Stop-Idee: jenseits der Value Area. POC = Point of Control.</Help>
    </>
  ),
  useCvd: () => (
    <>
      <NumberField field={FIELDS.cvdEma} />
      <Help>Delta ≈ (Close−Open)/(High−Low) × Volumen. Long wenn CVD die EMA nach oben kreuzt (Buying Pressure).</Help>
    </>
  ),
  useFib: () => (
    <>
      <NumberField field={FIELDS.fibSwing} />
      <NumberField field={FIELDS.fibEma} />
      <NumberField field={FIELDS.fibBuy} />
      <NumberField field={FIELDS.fibSell} />
      <NumberField field={FIELDS.fibTol} />
      <NumberField field={FIELDS.fibExt} />
      <Switch label="Zonen 78,6 / 50 / 23,6 extra" field="fibWide" className="col-span-2" />
      <Help>
        Long dreht am 61,8-Level (optional auch 50 / 78,6) mit Close über EMA 9, Short am 38,2-Level. Exit, wenn ein Close die EMA 9 gegen die
        Position kreuzt. Extension 134 = erstes Bull-Ziel, 0 = aus. Eine Trend-EMA 50 lässt sich dazuschalten.
      </Help>
    </>
  ),
  usePa: () => (
    <>
      <NumberField field={FIELDS.paSwing} />
      <NumberField field={FIELDS.paTol} />
      <Switch label="Quasimodo-Retest (QML)" field="paQm" />
      <Switch label="Fakeout / Stop-Hunt" field="paFake" />
      <Switch label="S/R-Flip Retest" field="paFlip" />
      <Help>
        Quasimodo: Higher High, dann Lower Low — das letzte High ist die QML, Short beim Retest von unten (Long umgekehrt). Fakeout: Docht
        jenseits des Swings, Close zurück in der Range. Flip: ein gebrochenes High wird Support. Ein Pivot zählt erst nach n Bars — kein
        Lookahead.
      </Help>
    </>
  ),
  useAdx: () => (
    <>
      <NumberField field={FIELDS.adxLen} />
      <NumberField field={FIELDS.adxMin} />
    </>
  ),
  useAtr: () => <NumberField field={FIELDS.atrLen} />,
  useBb: () => (
    <>
      <NumberField field={FIELDS.bbLen} />
      <NumberField field={FIELDS.bbStd} />
    </>
  ),
  useSt: () => (
    <>
      <NumberField field={FIELDS.stPeriod} />
      <NumberField field={FIELDS.stMult} />
    </>
  ),
  useCci: () => (
    <>
      <NumberField field={FIELDS.cciLen} />
      <NumberField field={FIELDS.cciBuy} />
      <NumberField field={FIELDS.cciSell} />
    </>
  ),
  useStoch: () => (
    <>
      <NumberField field={FIELDS.stochLen} />
      <NumberField field={FIELDS.stochOs} />
      <NumberField field={FIELDS.stochOb} />
    </>
  ),
  usePriceEma: () => (
    <>
      <NumberField field={FIELDS.priceEmaLen} />
      <NumberField field={FIELDS.emaExitPct} />
    </>
  ),
  useEnsemble: () => (
    <>
      <NumberField field={FIELDS.ensEnter} />
      <NumberField field={FIELDS.ensExit} />
    </>
  ),
  usePullback: () => (
    <Help>Long im Bull-Regime wenn RSI unter der Oversold-Marke dreht und MACD ueber Signal. Braucht Trend-EMA + RSI + MACD.</Help>
  ),
  useAtrBreak: () => <NumberField field={FIELDS.atrBreakMult} />,
  useBos: () => <Help>Break of Structure: Close bricht das letzte bestätigte Swing-Hoch (Long) oder -Tief (Short). Ein Gegen-BOS beendet den Trade.</Help>,
  useChoch: () => <Help>Change of Character: erster Strukturbruch gegen den bisherigen Trend — bullisch Long, bärisch Short.</Help>,
  useFvg: () => <Help>Fair Value Gap: Preislücke über drei Kerzen — bullische Lücke Long, bärische Short.</Help>,
  useBreaker: () => <Help>Breaker Block: ein gebrochener Order-Block wird beim Retest zur Gegenzone — bullisch Long, bärisch Short.</Help>,
  useDiv: () => <Help>Divergenz zwischen Preis und RSI bzw. MACD-Histogramm: bullische Divergenz Long, bärische Short.</Help>,
  useFundingFilter: () => <NumberField field={FIELDS.fundingMax} />,
  useSweep: () => <NumberField field={FIELDS.sweepTol} />,
  useRvol: () => (
    <>
      <NumberField field={FIELDS.rvolLen} />
      <NumberField field={FIELDS.rvolMin} />
    </>
  ),
  useRegime: () => <NumberField field={FIELDS.regimeAdx} />,
};

function Block({ field }: { field: BoolKey }) {
  const content = CONTENT[field];
  return (
    <section data-slot="indicator-block" data-key={field} aria-label={titleOf(field)} className="grid gap-2 rounded-md border border-accent/30 bg-surface-2/40 p-3">
      <Switch label={titleOf(field)} field={field} />
      {content && <div className="grid grid-cols-2 gap-1">{content()}</div>}
    </section>
  );
}

/** The blocks of the switched-on indicators and filters, in screen order. */
export function IndicatorBlocks() {
  const onKeys = useDesk((s) => BLOCK_ORDER.filter((k) => s.cfg[k] === true).join(','));
  const on = onKeys ? onKeys.split(',') : [];
  return (
    <div className="grid gap-3">
      {on.map((k) => (
        <Block key={k} field={k as BoolKey} />
      ))}
    </div>
  );
}
