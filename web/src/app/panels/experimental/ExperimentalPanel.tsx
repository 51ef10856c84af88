import { memo, useState, type ReactNode } from 'react';
import { Button } from '../../controls/Button';
import { cn } from '../../controls/cn';
import { Field } from '../../controls/Field';
import { formatInputNumber } from '../../controls/format';
import { Input } from '../../controls/Input';
import { SampleWindowSelect } from '../../controls/SampleWindowSelect';
import { coreRules, deskStore, useDesk } from '../../store';
import { NumberField } from '../setup/NumberField';
import type { FieldSpec } from '../setup/setupTables';
import { fixedValues, fixedValid, jumpValue, jumpValid, previewLine, TIMEFRAME_BUTTONS, type FixedTexts } from './experimentalTexts';

const TARGET_WIN_RATE: FieldSpec = { key: 'targetWinRate', label: 'Wunsch-WR %', min: 0, max: 95 };
const TARGET_WINS: FieldSpec = { key: 'targetWins', label: 'WINS', min: 0 };
const TARGET_LOSSES: FieldSpec = { key: 'targetLosses', label: 'LOSS', min: 0 };

const store = () => deskStore().getState();
const withoutFirstBlank = (text: string) => text.replace(' ', '');

/** The tab "EXPERIMENTAL": one card per goal-driven research tool, and the last summary. */
export const ExperimentalPanel = memo(function ExperimentalPanel() {
  const tuneSummary = useDesk((s) => s.tuneSummary);
  return (
    <div className="flex flex-col gap-4" data-testid="experimental-panel">
      <ImproveCard />
      <WinRateCard />
      <WinLossCard />
      <JumpCard />
      <BestTimeframeCard />
      <WinStreakCard />
      <WalkForwardCard />
      <MonteCarloCard />
      {tuneSummary && (
        <div className="rounded-md border border-hint/40 bg-hint/10 p-3 text-sm text-fg" data-testid="experimental-summary">
          {tuneSummary}
        </div>
      )}
    </div>
  );
});

function GoalCard({ id, title, text, children, footnote }: { id: string; title: string; text: string; children: ReactNode; footnote?: string }) {
  return (
    <section className="grid gap-3 rounded-md border border-hint/35 bg-hint/10 p-4" data-testid={`exp-${id}`}>
      <h3 className="text-xs font-medium uppercase tracking-[0.14em] text-subtle">{title}</h3>
      <p className="text-sm text-muted">{text}</p>
      {children}
      {footnote && <p className="text-[11px] text-subtle">{footnote}</p>}
    </section>
  );
}

/** An outline button that reads its busy text and is disabled while any run of the desk is in progress. */
function ToolButton({ label, busy, enabled = true, onClick }: { label: string; busy: string; enabled?: boolean; onClick: () => void }) {
  const running = useDesk((s) => s.running);
  return (
    <Button variant="outline" disabled={running || !enabled} onClick={onClick} className="justify-self-start">
      {running ? busy : label}
    </Button>
  );
}

function Caption({ children }: { children: ReactNode }) {
  return <div className="text-xs font-medium text-muted">{children}</div>;
}

function ChoiceButton({ label, selected, disabled, onClick, dim }: { label: string; selected: boolean; disabled: boolean; onClick: () => void; dim?: boolean }) {
  return (
    <button
      type="button"
      disabled={disabled}
      onClick={onClick}
      aria-pressed={selected}
      className={cn(
        'h-9 rounded-sm border px-3 text-xs font-medium transition-colors duration-150',
        selected ? 'border-accent bg-accent text-accent-fg' : 'border-border bg-bg text-muted hover:text-fg',
        dim && 'disabled:opacity-50',
      )}
    >
      {label}
    </button>
  );
}

function TimeframeButtons({ selected, onPick, dim }: { selected: (tf: string) => boolean; onPick: (tf: string) => void; dim?: boolean }) {
  const running = useDesk((s) => s.running);
  return (
    <div className="grid gap-1.5">
      <Caption>Timeframe</Caption>
      <div className="flex flex-wrap gap-1.5">
        {TIMEFRAME_BUTTONS.map((tf) => (
          <ChoiceButton key={tf.id} label={tf.label} selected={selected(tf.id)} disabled={running} dim={dim} onClick={() => onPick(tf.id)} />
        ))}
      </div>
    </div>
  );
}

function ImproveCard() {
  return (
    <GoalCard
      id="improve"
      title="Strategie verbessern"
      text="Auto-Tune testet Risiko, Hebel, Stop, TP% und EMAs gegen die aktuelle Stichprobe. Grün im Setup = Wert eher erhöhen, Rot = eher senken."
    >
      <ToolButton label="Strategie verbessern" busy="Sucht …" onClick={() => store().improve()} />
    </GoalCard>
  );
}

function WinRateCard() {
  const target = useDesk((s) => s.cfg.targetWinRate);
  return (
    <GoalCard
      id="winrate"
      title="Wunsch-Winrate"
      text="Ziel eintragen. Desk testet Signale, Filter, Stop, TP, Hebel, Richtung, HA, VWAP, VP/CVD, Fibonacci, Price Action. Kapital bleibt unangetastet. Timeframe und Zeitraum bleiben die gewählten."
      footnote="WR-Suche jagt die eingegebene Winrate mit allen Schaltern außer Kapital. Bei 5–100 USDC auf Mini-Konten ausgelegt."
    >
      <NumberField field={TARGET_WIN_RATE} className="max-w-xs" />
      <ToolButton label="WR suchen" busy="Sucht WR …" enabled={target >= 20 && target <= 95} onClick={() => store().seekWinRate()} />
    </GoalCard>
  );
}

function WinLossCard() {
  const wins = useDesk((s) => s.cfg.targetWins);
  const losses = useDesk((s) => s.cfg.targetLosses);
  return (
    <GoalCard
      id="winloss"
      title="Wunsch WINS / LOSS"
      text="Wins, Losses und Zeitraum eintragen. Desk sucht Signale, Stop, TP und Filter so, dass die Trade-Zahl in genau diesem Fenster möglichst genau passt. Timeframe und Kapital bleiben."
      footnote="Gleiche Zeiträume wie im Setup (Woche bis Gesamt oder Datum). Mindestens 6 Trades. Treffer, wenn Wins und Losses nah am Ziel liegen — sonst die nächstbeste Strategie."
    >
      <div className="grid max-w-md grid-cols-2 gap-2">
        <NumberField field={TARGET_WINS} />
        <NumberField field={TARGET_LOSSES} />
      </div>
      <Field label="Zeitraum" className="max-w-md">
        <SampleWindowSelect />
      </Field>
      <ToolButton
        label="W/L suchen"
        busy="Sucht W/L …"
        enabled={wins >= 1 && losses >= 0 && wins + losses >= 6}
        onClick={() => store().seekWinLoss()}
      />
    </GoalCard>
  );
}

function JumpCard() {
  const timeframe = useDesk((s) => s.cfg.timeframe);
  const [jumpText, setJumpText] = useState('600');
  const [fix, setFix] = useState(false);
  const [texts, setTexts] = useState<FixedTexts>({ capital: '', leverage: '', tp: '', sl: '' });
  const jump = jumpValue(jumpText);
  const fixedOk = !fix || fixedValid(texts);

  const toggleFix = () => {
    if (!fix) {
      const { cfg } = store();
      const sl = !cfg.useAtr ? cfg.stopAtr : Math.max(0.2, Math.round(cfg.tpPct * 0.45 * 100) / 100);
      setTexts({
        capital: formatInputNumber(cfg.capital),
        leverage: formatInputNumber(cfg.leverage),
        tp: formatInputNumber(cfg.tpPct),
        sl: formatInputNumber(sl),
      });
    }
    setFix(!fix);
  };
  const search = () => {
    const { cfg, seekImpulse } = store();
    seekImpulse(jump, fix ? fixedValues(texts, cfg.leverage, (l) => coreRules().leverageInfo(l).safeStopPct) : undefined);
  };
  const edit = (key: keyof FixedTexts) => (e: React.ChangeEvent<HTMLInputElement>) =>
    setTexts({ ...texts, [key]: withoutFirstBlank(e.target.value) });
  const preview = fix ? previewLine(texts, (l) => coreRules().leverageInfo(l)) : null;

  return (
    <GoalCard
      id="jump"
      title="Preissprung"
      text="Kurssprung in USDC, Kerzen-Timeframe und Fenster. Desk sucht Beine ohne relevanten Rücksetzer und ohne CHOCH im Lauf, liest dort die Indikatoren, vergleicht die Orte und setzt sie."
      footnote="Fixierte Werte bleiben beim Backtest unverändert — Indikatoren werden weiterhin aus den Sprüngen gesetzt. Ohne Fixierung kommt TP aus der Sprunggröße, SL aus ATR."
    >
      <Field label="Sprung USDC" className="max-w-xs">
        <Input
          type="text"
          inputMode="decimal"
          lang="de"
          placeholder="600"
          value={jumpText}
          onChange={(e) => setJumpText(withoutFirstBlank(e.target.value))}
        />
      </Field>
      <TimeframeButtons selected={(tf) => tf === timeframe} onPick={(tf) => store().setCfg({ timeframe: tf })} />
      <Field label="Fenster" className="max-w-md">
        <SampleWindowSelect />
      </Field>
      <button
        type="button"
        onClick={toggleFix}
        aria-pressed={fix}
        className={cn(
          'flex h-11 w-full max-w-md items-center justify-between rounded-sm border px-3 text-sm transition-colors duration-150',
          fix ? 'border-accent/40 bg-surface-2 text-fg' : 'border-border text-muted',
        )}
      >
        Kapital / Hebel / TP / SL fixieren
        <span className={cn('size-2 rounded-full', fix ? 'bg-gain' : 'bg-subtle')} aria-hidden />
      </button>
      {fix && (
        <div className="grid max-w-md grid-cols-2 gap-2" data-testid="jump-fixed">
          <FixedField label="Kapital USDC" value={texts.capital} onChange={edit('capital')} />
          <FixedField label="Hebel" value={texts.leverage} onChange={edit('leverage')} />
          <FixedField label="TP %" value={texts.tp} onChange={edit('tp')} />
          <FixedField label="SL %" value={texts.sl} onChange={edit('sl')} />
        </div>
      )}
      {preview && (
        <p className="text-[11px] text-muted tabular-nums" data-testid="jump-preview">
          {preview.first.map((part, i) => (
            <span key={i} className={part.strong ? 'text-fg' : undefined}>
              {part.text}
            </span>
          ))}
          {preview.liquidation && (
            <>
              <br />
              {preview.liquidation}
            </>
          )}
        </p>
      )}
      <ToolButton label="Sprünge suchen" busy="Sucht Sprünge …" enabled={jumpValid(jump) && fixedOk} onClick={search} />
    </GoalCard>
  );
}

function FixedField({ label, value, onChange }: { label: string; value: string; onChange: (e: React.ChangeEvent<HTMLInputElement>) => void }) {
  return (
    <Field label={label}>
      <Input type="text" inputMode="decimal" lang="de" value={value} onChange={onChange} />
    </Field>
  );
}

function BestTimeframeCard() {
  const running = useDesk((s) => s.running);
  const timeframe = useDesk((s) => s.cfg.timeframe);
  return (
    <GoalCard
      id="besttf"
      title="Best Timeframe Setups"
      text="Timeframe wählen. Desk testet Scalping, Swing, BOS, CHOCH, FVG, Breaker Blocks und bärische/bullische Divergenzen plus die übrigen Indikatoren — Ziel: bestes Setup mit möglichst vielen Wins bei tragbaren Losses."
      footnote="1 Min / 5 Min = Scalping, 15 Min Intraday, 1H–1D Swing. Kapital, Hebel und Fee bleiben. Ergebnis springt nach der Suche in den Chart."
    >
      <TimeframeButtons selected={(tf) => running && tf === timeframe} onPick={(tf) => store().seekBestTf(tf)} />
    </GoalCard>
  );
}

function WinStreakCard() {
  const running = useDesk((s) => s.running);
  const windows = coreRules().tables().sampleWindows;
  const [ignoreLocks, setIgnoreLocks] = useState(false);
  // The card's own window, taken from the configuration once when the desk opens.
  const [win, setWin] = useState(() => {
    const { cfg } = store();
    return { id: cfg.sampleWindow || 'all', from: cfg.sampleFrom, to: cfg.sampleTo };
  });
  return (
    <GoalCard
      id="streak"
      title="Win Streak"
      text="Timeframe und Zeitraum wählen. Es werden alle Indikatoren und Strategien durchgerechnet. Gewonnen hat das Setup mit der längsten Serie von Gewinn-Trades direkt nacheinander."
    >
      <label className="flex items-center gap-2 text-sm text-fg">
        <input type="checkbox" checked={ignoreLocks} onChange={(e) => setIgnoreLocks(e.target.checked)} className="size-4 accent-[var(--color-accent)]" />
        Schlösser ignorieren (Hebel, SL, TP dürfen sich ändern)
      </label>
      <p className="text-[11px] text-subtle">
        Aus = Schlösser gelten, Kapital / Hebel / SL / TP bleiben. An = die Suche darf Hebel, SL und TP neu setzen. SL bleibt dabei nie größer als TP.
      </p>
      <div className="grid gap-1.5">
        <Caption>Zeitraum</Caption>
        <div className="flex flex-wrap gap-1.5">
          {windows.map((w) => (
            <ChoiceButton key={w.id} label={w.label} selected={win.id === w.id} disabled={running} onClick={() => setWin({ ...win, id: w.id })} />
          ))}
        </div>
      </div>
      {win.id === 'custom' && (
        <div className="grid max-w-md grid-cols-2 gap-2">
          <Field label="Von (UTC)">
            <Input type="date" value={win.from} onChange={(e) => setWin({ ...win, from: e.target.value })} />
          </Field>
          <Field label="Bis (UTC)">
            <Input type="date" value={win.to} onChange={(e) => setWin({ ...win, to: e.target.value })} />
          </Field>
        </div>
      )}
      <TimeframeButtons dim selected={() => false} onPick={(tf) => store().seekWinStreak(tf, ignoreLocks, win.id, win.from, win.to)} />
    </GoalCard>
  );
}

function WalkForwardCard() {
  return (
    <GoalCard
      id="walkforward"
      title="Walk-Forward"
      text="Rolling-Fenster: auf der Trainingsstrecke lernen, auf der nächsten ungesehenen Strecke testen, dann weiterschieben. 3–5 Fenster, Embargo zwischen Train und Test. Urteil robust / mäßig / schwach."
      footnote="Prüfen zeigt nur OOS-Trades im Chart. Suchen wählt das Setup, das über alle Testfenster am stabilsten bleibt — nicht das mit der höchsten In-Sample-WR."
    >
      <div className="flex flex-wrap gap-2">
        <ToolButton label="Aktuelle Strategie prüfen" busy="Prüft …" onClick={() => store().runWalkForward()} />
        <ToolButton label="Robustestes Setup suchen" busy="Sucht …" onClick={() => store().seekWalkForward()} />
      </div>
    </GoalCard>
  );
}

function MonteCarloCard() {
  return (
    <GoalCard
      id="montecarlo"
      title="Monte Carlo"
      text="2000–4000 Zufallspfade aus den Trade-PnLs: Bootstrap (Endkapital) und Shuffle (Reihenfolge → DD/Ruin). Läuft nach jedem Backtest mit ≥ 6 Trades automatisch. Der Knopf rechnet 4000 Pfade."
      footnote="P(Gewinn), P(Ruin unter 20 % Kapital), Median und 5 %-Band. Isolated: die Summe der PnLs bleibt bei Shuffle gleich — der Drawdown-Pfad nicht."
    >
      <ToolButton label="Monte Carlo starten" busy="Simuliert …" onClick={() => store().runMonteCarlo()} />
    </GoalCard>
  );
}
