import { formatPct, formatUsdc } from '../../controls/format';
import type { BacktestResult, FixedMarginFigures, SignalFamilyInfo, StrategyConfig } from '../../../engine/types';

// The execution brief for the bot: the strategy in words, the figures of the last run as context
// and the configuration as a JSON block. Pure: the same configuration and result give the same text.

const IDENTITY = 'DIZ IDAZ';

const WINDOW_TEXT: Record<string, string> = {
  all: 'gesamte Historie',
  '1w': '1 Woche',
  '1m': '1 Monat',
  '3m': '3 Monate',
  '6m': '6 Monate',
  '1y': '1 Jahr',
};

/** Plain shortest decimal form with a point (2.5, 0.0432, 40). */
function num(v: number): string {
  return String(v);
}

function onOff(v: boolean): string {
  return v ? 'AN' : 'AUS';
}

/** The field's value unless it is 0, missing or not a number. */
function or(v: number | undefined | null, fallback: number): number {
  return typeof v === 'number' && Number.isFinite(v) && v !== 0 ? v : fallback;
}

/** Fixed decimals with a point; a value the result could not express (null, NaN) reads "–". */
function fixed(v: number | null | undefined, decimals: number): string {
  if (v === Infinity) return '∞';
  if (typeof v !== 'number' || !Number.isFinite(v)) return '–';
  return v.toFixed(decimals);
}

function windowText(cfg: StrategyConfig): string {
  if (cfg.sampleWindow === 'custom') return `${cfg.sampleFrom} → ${cfg.sampleTo}`;
  return WINDOW_TEXT[cfg.sampleWindow] ?? cfg.sampleWindow;
}

function stopText(cfg: StrategyConfig): string {
  if (cfg.useHa && cfg.haStopEma > 1) return `EMA(${num(cfg.haStopEma)}) der Signal-Kerze (fest)`;
  if (cfg.useAtr) return `${num(cfg.stopAtr)} × ATR(${num(cfg.atrLen)})`;
  return `${num(cfg.stopAtr)}% vom Preis`;
}

function takeProfitText(cfg: StrategyConfig): string {
  const parts: string[] = [];
  if (cfg.tpPct > 0) parts.push(`${num(cfg.tpPct)}% vom Einstiegspreis`);
  if (cfg.tpAtr > 0) parts.push(cfg.useAtr ? `${num(cfg.tpAtr)} × ATR(${num(cfg.atrLen)})` : `${num(cfg.tpAtr)}% vom Preis`);
  if (parts.length === 0) return 'AUS';
  if (parts.length === 1) return parts[0];
  return `${parts.join(' und ')} — der nähere gilt`;
}

function trailingText(cfg: StrategyConfig): string {
  if (cfg.trailAtr > 0) return `AN, ${num(cfg.trailAtr)} × ATR nach Arm bei ${num(cfg.trailArmAtr)} × ATR Gewinn`;
  return 'AUS';
}

function fibLine(cfg: StrategyConfig): string {
  const wide = cfg.fibWide !== false;
  let line =
    `- Fibonacci + EMA(${num(or(cfg.fibEma, 9))}) AN: Swing-Pivots (0=Low, 1=High), ${num(or(cfg.fibSwing, 5))}-Bar-Bestätigung. ` +
    `Long wenn Preis an ${num(or(cfg.fibBuy, 61.8))}%` +
    (wide ? ' (auch 50 / 78,6)' : '') +
    ` dreht (Docht taggt, Close darüber, grüne Kerze) UND Close > EMA. Short an ${num(or(cfg.fibSell, 38.2))}%` +
    (wide ? ' (auch 50 / 23,6)' : '') +
    ' unter der EMA. Exit wenn Close die EMA gegen die Position kreuzt.';
  if (cfg.fibExt > 0) line += ` Extension-Ziel ${num(cfg.fibExt)}%.`;
  return line;
}

function paLine(cfg: StrategyConfig): string {
  const rules: string[] = [];
  if (cfg.paQm !== false) rules.push('Quasimodo-Retest (HH→LL → QML Short / LL→HH → IQML Long)');
  if (cfg.paFake !== false) rules.push('Fakeout/Stop-Hunt (Docht jenseits Swing, Close zurück)');
  if (cfg.paFlip !== false) rules.push('S/R-Flip (gebrochenes High = Support, gebrochenes Low = Resistance)');
  return (
    `- Price Action AN: Swing ${num(or(cfg.paSwing, 5))} Bars bestätigt, Zone ${num(or(cfg.paTol, 0.4))} % vom Preis. ` +
    `${rules.length ? rules.join('; ') : 'keine Teilregel'}. Exit wenn Close die QML/IQML gegen die Position bricht.`
  );
}

function haLine(cfg: StrategyConfig): string {
  let fill: string;
  if (cfg.haEntryMode === 'ema_touch') fill = `Fill wenn Preis EMA(${num(cfg.haEmaEntry)}) berührt (max. ${num(cfg.haWaitBars)} Bars)`;
  else if (cfg.haEntryMode === 'ema_close') fill = `Fill am Close der Kerze, die EMA(${num(cfg.haEmaEntry)}) handelt`;
  else fill = 'Fill am Open der nächsten Kerze';
  return (
    '- Heikin Ashi AN: Long wenn HA grün' +
    (cfg.haNoWickOpen ? ', kein Docht am Open' : '') +
    (cfg.haFullBody ? ', ganze Kerze über' : '') +
    (cfg.haCloseBeyond ? ' Close über' : '') +
    ` EMA(${num(cfg.haEmaSignal)}). Short invers. ${fill}.` +
    (cfg.haBreakFirst ? ' Nur die erste gültige HA-Kerze nach dem EMA-Bruch.' : '') +
    ` Ungültig wenn Close zurück über/unter Signal-EMA fällt. Limit verfällt nach ${num(cfg.haWaitBars)} Bars.`
  );
}

function signalLines(cfg: StrategyConfig): string[] {
  const line = (on: boolean, text: () => string, off: string) => (on ? text() : off);
  const lines = [
    line(cfg.useEma, () => `- EMA Cross AN: EMA(${num(cfg.emaFast)}) kreuzt EMA(${num(cfg.emaSlow)}). Long bei Kreuz nach oben, Short nach unten.`, '- EMA Cross AUS'),
    line(cfg.useMacd, () => `- MACD AN: MACD(${num(cfg.macdFast)},${num(cfg.macdSlow)},${num(cfg.macdSignal)}). Long wenn MACD-Line die Signal-Line nach oben kreuzt, Short nach unten.`, '- MACD AUS'),
    line(cfg.useRsi, () => `- RSI AN: RSI(${num(cfg.rsiLen)}). Long wenn RSI unter ${num(cfg.rsiOversold)} kreuzt (Oversold), Short wenn über ${num(cfg.rsiOverbought)} kreuzt (Overbought).`, '- RSI AUS'),
    line(cfg.useDonchian, () => `- Donchian AN: Donchian(${num(cfg.donchianLen)}). Long Close > Vorbar-High, Short Close < Vorbar-Low.`, '- Donchian AUS'),
    line(
      cfg.useVwap,
      () =>
        `- VWAP AN: ${cfg.vwapLen > 1 ? `rollierend ${num(cfg.vwapLen)} Bars` : 'UTC-Session'}. Long wenn Close VWAP von unten kreuzt (oder ADX kreuzt Minimum bei P > VWAP). Short invers. Nur auf der VWAP-Seite bleiben.`,
      '- VWAP AUS',
    ),
    line(
      cfg.useVp,
      () =>
        `- Volume Profile AN: ${cfg.vpLookback > 1 ? `Fenster ${num(cfg.vpLookback)}` : 'UTC-Session'}, Value Area ${num(or(cfg.vpValueArea, 70))} %. Long Close bricht über VAH, Short unter VAL. Alignment: Close vs POC.`,
      '- Volume Profile AUS',
    ),
    line(cfg.useCvd, () => `- CVD AN: Bar-Delta ((C−O)/(H−L))·V, Signal-EMA(${num(or(cfg.cvdEma, 20))}). Long CVD kreuzt EMA nach oben (Buying Pressure), Short nach unten.`, '- CVD AUS'),
    line(cfg.useFib, () => fibLine(cfg), '- Fibonacci AUS'),
    line(cfg.usePa, () => paLine(cfg), '- Price Action AUS'),
    line(cfg.useHa, () => haLine(cfg), '- Heikin Ashi AUS'),
    line(cfg.useBb, () => `- Bollinger AN: BB(${num(cfg.bbLen)}, ${num(cfg.bbStd)}σ). Long Bounce vom unteren Band (Vorkerze darunter, grüne Kerze). Short invers am oberen Band.`, '- Bollinger AUS'),
    line(cfg.useSt, () => `- Supertrend AN: Periode ${num(cfg.stPeriod)}, Multiplikator ${num(cfg.stMult)}. Long wenn Richtung auf up flippt, Short auf down.`, '- Supertrend AUS'),
    line(cfg.useCci, () => `- CCI AN: CCI(${num(cfg.cciLen)}). Long wenn CCI unter ${num(cfg.cciBuy)} kreuzt, Short über ${num(cfg.cciSell)}.`, '- CCI AUS'),
    line(cfg.useStoch, () => `- Stochastic AN: %K(${num(cfg.stochLen)}). Long Kreuz über ${num(cfg.stochOs)}, Short unter ${num(cfg.stochOb)}.`, '- Stochastic AUS'),
    line(cfg.useWt, () => '- WaveTrend AN: WT1 kreuzt WT2 von unten im negativen Bereich = Long. Inverse Short.', '- WaveTrend AUS'),
    line(
      cfg.usePriceEma,
      () =>
        `- Preis vs EMA AN: EMA(${num(cfg.priceEmaLen)}). Long Close kreuzt EMA von unten. Exit Close unter EMA${cfg.emaExitPct > 0 ? ` minus ${num(cfg.emaExitPct)} %` : ''}.`,
      '- Preis vs EMA AUS',
    ),
    line(cfg.useEnsemble, () => `- EMA-Ensemble AN: EMAs 400/600/800/1000/1200. Long wenn Anteil über ${num(cfg.ensEnter)} kreuzt, Exit unter ${num(cfg.ensExit)}.`, '- EMA-Ensemble AUS'),
    line(cfg.usePullback, () => `- Trend-Pullback AN: Long im Bull-Regime wenn RSI unter ${num(or(cfg.rsiOversold, 50))} dreht und MACD > Signal, grüne Kerze. Short invers.`, '- Trend-Pullback AUS'),
    line(cfg.useAtrBreak, () => `- ATR-Bruch AN: |ΔClose| > ${num(cfg.atrBreakMult)} × ATR der Vorbar. Richtung = Vorzeichen von ΔClose.`, '- ATR-Bruch AUS'),
    line(cfg.useObv, () => '- OBV AN: Long wenn OBV seine EMA(20) nach oben kreuzt, Short nach unten.', '- OBV AUS'),
    line(cfg.useBos, () => '- BOS AN: Long wenn der Close das letzte Swing-High bricht (Break of Structure, Swing-Stärke 5), Short wenn er das letzte Swing-Low bricht.', '- BOS AUS'),
    line(cfg.useChoch, () => '- CHOCH AN: Long beim ersten Bruch des Swing-Highs im Abwärtstrend (Change of Character), Short beim ersten Bruch des Swing-Lows im Aufwärtstrend.', '- CHOCH AUS'),
    line(cfg.useFvg, () => '- FVG AN: Long wenn eine grüne Kerze eine bullische Fair Value Gap antestet und über ihrer Mitte schließt, Short invers an einer bärischen Gap.', '- FVG AUS'),
    line(cfg.useBreaker, () => '- Breaker Block AN: Long beim Retest eines bullischen Breaker-Blocks (grüne Kerze, Close mindestens Zonen-Mitte), Short invers am bärischen.', '- Breaker Block AUS'),
    line(cfg.useDiv, () => '- Divergenz AN: Long bei bullischer Divergenz am Swing-Tief (tieferes Tief, höherer RSI, MACD-Histogramm nicht tiefer), Short bei bärischer am Swing-Hoch.', '- Divergenz AUS'),
    line(cfg.useSweep, () => `- Liquidity Sweep AN: Equal-High/-Low Toleranz ${num(cfg.sweepTol)} %. Long wenn das Low unter das Swing-Tief sticht und der Close darüber schließt, Short invers am Swing-Hoch; das Signal gilt 3 Kerzen.`, '- Liquidity Sweep AUS'),
    line(cfg.useRvol, () => `- Relatives Volumen AN: Volumen ≥ ${num(cfg.rvolMin)} × Mittel(${num(cfg.rvolLen)}). Dann Long bei Close über Vorbar-High, Short unter Vorbar-Low; darunter kein Entry, egal welches Signal.`, '- Relatives Volumen AUS'),
  ];
  if (cfg.useFundingFilter) lines.push(`- Funding-Filter AN: kein Long wenn |Funding| > ${num(cfg.fundingMax)} %.`);
  return lines;
}

function filterLines(cfg: StrategyConfig): string[] {
  const lines: string[] = [];
  if (cfg.useTrend) {
    lines.push(`- EMA-Trend AN: EMA(${num(cfg.emaTrend)}). Long nur Close > EMA-Trend, Short nur Close < EMA-Trend.`);
    if (cfg.shortNeedsDownSlope) lines.push(`- Short-Slope AN: Short nur wenn EMA-Trend über ${num(cfg.slopeLookback)} Bars fällt.`);
  } else {
    lines.push('- EMA-Trend AUS');
  }
  if (cfg.useHtfBias) {
    const basis =
      cfg.htfMode === 'ha'
        ? 'Heikin-Ashi-Farbe der letzten geschlossenen HTF-Kerze'
        : cfg.htfMode === 'structure'
          ? 'letzter BOS/CHOCH auf dem HTF'
          : `Close vs EMA(${num(cfg.htfEma)}) der letzten geschlossenen HTF-Kerze`;
    lines.push(`- Multi-TF Bias AN: ${cfg.htfTimeframe}. Long nur bullisch, Short nur bärisch. ${basis}. Kein Lookahead (nur geschlossene HTF-Kerze).`);
  } else {
    lines.push('- Multi-TF Bias AUS');
  }
  lines.push(cfg.useAdx ? `- ADX AN: ADX(${num(cfg.adxLen)}) muss ≥ ${num(cfg.adxMin)} sein, sonst kein Entry.` : '- ADX AUS');
  return lines;
}

function combinationLine(cfg: StrategyConfig, families: readonly SignalFamilyInfo[]): string {
  const count = families.filter((f) => f.trigger && cfg[f.switch] === true).length;
  if (count === 0) return 'KEIN Signal-Indikator aktiv — nicht traden.';
  if (count === 1) return 'Ein Signal-Indikator: Entry genau bei dessen Kreuz/Break in erlaubter Richtung, Filter müssen passen.';
  return 'Mehrere Signal-Indikatoren: ALLE müssen die Richtung bestätigen (State). Entry wenn mindestens EINES in dieser Bar kreuzt/bricht.';
}

function signalExitLine(cfg: StrategyConfig): string {
  if (!cfg.oppositeExit) return '- Signal-Exit AUS (nur Stop/TP/Trail/Time).';
  const conditions: string[] = [];
  if (cfg.useEma) conditions.push('EMA-Gegenkreuz');
  if (cfg.useMacd) conditions.push('MACD-Gegenkreuz');
  if (cfg.useRsi) conditions.push('RSI zurück durch 50');
  if (cfg.useDonchian) conditions.push('Close zurück durch Donchian-Mitte');
  if (cfg.useVwap) conditions.push('Close kreuzt VWAP gegen die Position');
  if (cfg.useCvd) conditions.push('CVD-Gegenkreuz');
  if (cfg.useVp) conditions.push('Close zurück durch POC');
  if (cfg.useFib) conditions.push(`Close kreuzt EMA(${num(or(cfg.fibEma, 9))}) gegen die Position`);
  if (cfg.usePa) conditions.push('Close bricht QML/IQML gegen die Position oder Gegensignal');
  if (cfg.useSt) conditions.push('Supertrend dreht gegen die Position');
  if (cfg.usePriceEma) {
    const buffer = cfg.emaExitPct > 0 ? ` ± ${num(cfg.emaExitPct)} %` : '';
    conditions.push(`Close jenseits EMA(${num(cfg.priceEmaLen)})${buffer} gegen die Position`);
  }
  if (cfg.useEnsemble) conditions.push('EMA-Ensemble-Anteil kreuzt gegen die Position');
  if (cfg.useWt) conditions.push('WaveTrend-Gegenkreuz');
  if (cfg.useObv) conditions.push('OBV-Gegenkreuz');
  if (cfg.useBos || cfg.useChoch) conditions.push('BOS/CHOCH gegen die Position');
  return `- Signal-Exit AN: ${conditions.length ? conditions.join(' ODER ') : 'Gegenkreuz'} schließt die Position.`;
}

function exitLines(cfg: StrategyConfig): string[] {
  return [
    `- Stop: ${stopText(cfg)}`,
    `- Take-Profit: ${takeProfitText(cfg)}`,
    `- Trailing: ${trailingText(cfg)}`,
    cfg.timeStopBars > 0 ? `- Time-Stop: nach ${num(cfg.timeStopBars)} Bars schließen, wenn Trade im Minus.` : '- Time-Stop: AUS',
    signalExitLine(cfg),
    cfg.cooldownBars > 0 ? `- Cooldown: ${num(cfg.cooldownBars)} Bars nach Stop, kein neuer Entry.` : '- Cooldown: AUS',
  ];
}

function sizeText(cfg: StrategyConfig, sizing: FixedMarginFigures): string {
  if (sizing.fixedMargin) {
    const notional = sizing.notional.toFixed(2);
    return `Isolated ${num(cfg.capital)} USDC Margin × ${num(cfg.leverage)}× = ${notional} USDC Notional je Trade (kein Compounding der Size)`;
  }
  return 'Risiko-% / Stop-Distanz, gekappt auf den Desk-Hebel';
}

/** The machine-readable block: identity and venue, then the configuration in the bot's terms. */
export function botConfigJson(cfg: StrategyConfig): Record<string, unknown> {
  const when = <T,>(on: boolean, record: () => T): T | null => (on ? record() : null);
  const emaStop = cfg.haStopEma > 1;
  return {
    identity: IDENTITY,
    venue: 'Hyperliquid MAINNET',
    market: 'BTC',
    product: 'perp',
    margin: 'isolated',
    quote: 'USDC',
    name: cfg.name,
    timeframe: cfg.timeframe,
    allowLong: cfg.allowLong,
    allowShort: cfg.allowShort,
    shortNeedsDownSlope: cfg.shortNeedsDownSlope,
    slopeLookback: cfg.slopeLookback,
    indicators: {
      ema: when(cfg.useEma, () => ({ fast: cfg.emaFast, slow: cfg.emaSlow })),
      trend: when(cfg.useTrend, () => ({ period: cfg.emaTrend })),
      macd: when(cfg.useMacd, () => ({ fast: cfg.macdFast, slow: cfg.macdSlow, signal: cfg.macdSignal })),
      rsi: when(cfg.useRsi, () => ({ length: cfg.rsiLen, oversold: cfg.rsiOversold, overbought: cfg.rsiOverbought })),
      donchian: when(cfg.useDonchian, () => ({ length: cfg.donchianLen })),
      vwap: when(cfg.useVwap, () => ({ session: !(cfg.vwapLen > 1), length: or(cfg.vwapLen, 0) })),
      vp: when(cfg.useVp, () => ({ lookback: or(cfg.vpLookback, 0), valueArea: or(cfg.vpValueArea, 70) })),
      cvd: when(cfg.useCvd, () => ({ ema: or(cfg.cvdEma, 20) })),
      fib: when(cfg.useFib, () => ({
        swing: or(cfg.fibSwing, 5),
        buy: or(cfg.fibBuy, 61.8),
        sell: or(cfg.fibSell, 38.2),
        tol: or(cfg.fibTol, 4),
        ema: or(cfg.fibEma, 9),
        ext: or(cfg.fibExt, 0),
        wide: cfg.fibWide !== false,
      })),
      pa: when(cfg.usePa, () => ({
        swing: or(cfg.paSwing, 5),
        tolPct: or(cfg.paTol, 0.4),
        qm: cfg.paQm !== false,
        fake: cfg.paFake !== false,
        flip: cfg.paFlip !== false,
      })),
      ha: when(cfg.useHa, () => ({
        signal: cfg.haEmaSignal,
        entry: cfg.haEmaEntry,
        stopEma: or(cfg.haStopEma, 0),
        noWickOpen: cfg.haNoWickOpen,
        fullBody: cfg.haFullBody,
        closeBeyond: cfg.haCloseBeyond,
        entryMode: cfg.haEntryMode,
        waitBars: cfg.haWaitBars,
        breakFirst: cfg.haBreakFirst === true,
      })),
      adx: when(cfg.useAdx, () => ({ length: cfg.adxLen, min: cfg.adxMin })),
      atr: when(cfg.useAtr, () => ({ length: cfg.atrLen })),
    },
    risk: {
      capital: cfg.capital,
      riskPct: cfg.riskPct,
      longRiskMult: cfg.longRiskMult,
      shortRiskMult: cfg.shortRiskMult,
      leverage: cfg.leverage,
      stop: emaStop ? cfg.haStopEma : cfg.stopAtr,
      stopMode: emaStop ? 'ema' : cfg.useAtr ? 'atr' : 'percent',
      takeProfitAtr: cfg.tpAtr,
      takeProfitPct: cfg.tpPct,
      trailAtr: cfg.trailAtr,
      trailArmAtr: cfg.trailArmAtr,
      timeStopBars: cfg.timeStopBars,
      oppositeExit: cfg.oppositeExit,
      cooldownBars: cfg.cooldownBars,
      ddThrottlePct: cfg.ddThrottle,
      ddRiskMult: cfg.ddRiskMult,
      feePct: cfg.feePct,
      slipBps: cfg.slipBps,
    },
    execution: {
      entry: 'next_open',
      stops: 'intrabar',
      funding: 'hyperliquid_btc_perp_funding',
      margin: 'isolated',
      leverageSource: 'desk',
    },
  };
}

function backtestReference(result: BacktestResult): string[] {
  return [
    '## Backtest-Referenz (Lodrin, nur Kontext — nicht als Live-Ziel)',
    `- Endkapital ${formatUsdc(result.final, 0)} bei Start ${formatUsdc(result.initial, 0)} (${formatPct(result.totalReturn)})`,
    `- CAGR ${formatPct(result.cagr)} · Max DD ${formatPct(result.maxDd)} · Sharpe ${fixed(result.sharpe, 2)} · PF ${fixed(result.profitFactor, 2)}`,
    `- Trades ${result.nTrades} · Wins ${result.nWins} / Loss ${result.nLosses} · WR ${fixed(result.winRate * 100, 1)}% · Long ${result.longN} / Short ${result.shortN}`,
    '',
  ];
}

/**
 * The brief for a normalised configuration (`normalizeConfig` of the core) and the last result,
 * if any. `timeframeLabel` is the display label of the configuration's timeframe ("4H", "15M" …);
 * `families` the engine's family registry (`tables().signalFamilies`), which says what trades;
 * `sizing` the engine's fixed-margin figures for the configuration (`fixedMargin`).
 */
export function buildBotPrompt(
  cfg: StrategyConfig,
  result: BacktestResult | null,
  timeframeLabel: string,
  families: readonly SignalFamilyInfo[],
  sizing: FixedMarginFigures,
): string {
  const lev = num(cfg.leverage);
  const lines: string[] = [
    `${IDENTITY} — Execution Brief`,
    '='.repeat(37),
    'Du bist DIZ IDAZ auf Hyperliquid MAINNET, nur BTC Perp. ISOLATED, Hebel und anderes wird vom Programm vorgegeben.',
    '',
    'Du bist der Execution-Bot genau dieser Desk-Strategie und setzt ihre Regeln eins zu eins um.',
    'Keine neuen Filter, kein Ermessen, keine Umdeutung der Regeln.',
    'Kein anderer Coin, kein Cross-Margin, kein Spot, kein Testnet, kein Vault.',
    'Hebel, Margin-Modus, Size, Stop, Take-Profit, Signale und Timeframe kommen aus diesem Brief und seinem JSON — du wählst nichts selbst.',
    '',
    '## Venue (fest)',
    '- Exchange: Hyperliquid MAINNET',
    '- Markt: nur BTC Perpetual (BTC-USD)',
    '- Margin: ISOLATED',
    '- Collateral: USDC',
    `- Hebel: ${lev}× — vom Desk vorgegeben, nicht ändern, nicht hebeln`,
    `- Timeframe: ${timeframeLabel}`,
    `- Strategie: „${cfg.name || 'Desk'}“`,
    `- Fenster (Backtest-Kontext): ${windowText(cfg)}`,
    '',
    'Warte auf den Startbefehl des Users, bevor du Orders sendest.',
    '',
    '## Richtung',
    `- Long: ${onOff(cfg.allowLong)}`,
    `- Short: ${onOff(cfg.allowShort)}`,
    `- Short nur bei fallendem EMA-Trend: ${onOff(cfg.shortNeedsDownSlope)}`,
    '',
    '## Signal-Indikatoren',
    ...signalLines(cfg),
    '',
    '## Filter',
    ...filterLines(cfg),
    '',
    '## Kombinationslogik',
    combinationLine(cfg, families),
    '',
    '## Exit',
    ...exitLines(cfg),
    '',
    '## Risiko / Isolated',
    `- Kapital-Referenz: ${num(cfg.capital)} USDC (Live: Isolated-Margin auf Hyperliquid, nicht das ganze Konto)`,
    `- Risiko pro Trade: ${num(cfg.riskPct)}% × Long ${num(cfg.longRiskMult)} / Short ${num(cfg.shortRiskMult)}`,
    `- Hebel: ${lev}× isolated — vom Desk, nicht überschreiben`,
    `- Size: ${sizeText(cfg, sizing)}`,
    `- Drawdown-Throttle: bei Equity-DD > ${num(cfg.ddThrottle)}% Risiko × ${num(cfg.ddRiskMult)}`,
    `- Fees/Slippage-Referenz aus dem Desk: ${num(cfg.feePct)} % / ${num(cfg.slipBps)} bps — Live: echte Hyperliquid-Fees`,
    '- Funding: Hyperliquid BTC-Perp-Funding auf die offene Isolated-Position',
    '',
    '## Execution',
    '- Nur BTC Perp, nur Isolated, nur Hyperliquid Mainnet',
    `- Signal auf Schlusskerze ${timeframeLabel}, Fill auf dem nächsten Open`,
    '- Stops und TP intrabar',
    '- Kein Averaging, kein Martingale, kein Discretion, kein Cross-Margin',
    '- Nach Liquidationsnähe (Equity ≤ 5% Start) Position schließen, nicht neu aufbauen ohne Reset',
    '',
    ...(result ? backtestReference(result) : []),
    '## Maschinenlesbares Config-JSON',
    '```json',
    JSON.stringify(botConfigJson(cfg), null, 2),
    '```',
    '',
    '## Antwortformat',
    `1. Bestätige in max. 10 Zeilen: „${IDENTITY} · Hyperliquid MAINNET · BTC Perp · ISOLATED · Hebel ${lev}× vom Desk“ plus Timeframe, Seite, Entry und Exit.`,
    '2. Nenne fehlenden Live-Zugang (Hyperliquid-Wallet / API), kein Testnet.',
    '3. Warte auf „START PAPER“ oder „START LIVE“.',
  ];
  return lines.join('\n').trim();
}
