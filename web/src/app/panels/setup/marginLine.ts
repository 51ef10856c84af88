import type { FixedMarginFigures, LeverageInfo, StrategyConfig } from '../../../engine/types';

// The margin line of the section "Risiko / Futures": margin, the money at TP and SL per trade,
// the reward-to-risk ratio and, from 2x on, the liquidation distance and the widest stop.

/** One run of text; `strong` parts are shown in the main text colour. */
export interface MarginPart {
  text: string;
  strong?: boolean;
}

export interface MarginLine {
  first: MarginPart[];
  /** The liquidation line, shown on a line of its own; null below 2x. */
  liquidation: MarginPart[] | null;
}

const upTo = (decimals: number) => new Intl.NumberFormat('de-DE', { maximumFractionDigits: decimals });
const exactly2 = new Intl.NumberFormat('de-DE', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
const de2 = upTo(2);
const de3 = upTo(3);
const de4 = upTo(4);

type MarginFields = Pick<StrategyConfig, 'capital' | 'leverage' | 'tpPct' | 'stopAtr' | 'useAtr'>;

/**
 * The line for a configuration; `lev` holds the core's leverage figures for its leverage, `sizing`
 * the core's fixed-margin figures for the configuration.
 */
export function marginLine(cfg: MarginFields, lev: LeverageInfo, sizing: FixedMarginFigures): MarginLine {
  const { capital, leverage, tpPct, useAtr } = cfg;
  const stop = Math.abs(cfg.stopAtr);
  const first: MarginPart[] = [
    { text: `Isolated-Margin ${de2.format(capital)} × ${String(leverage)} =` },
    { text: ' ' },
    { text: `${de2.format(sizing.notional)} USDC`, strong: true },
  ];
  if (sizing.tpGain !== null) {
    first.push({ text: ' ' }, { text: `· TP ${de4.format(tpPct)}% ≈` }, { text: ' ' });
    first.push({ text: `${exactly2.format(sizing.tpGain)} USDC`, strong: true });
  }
  if (sizing.slLoss !== null) {
    first.push({ text: ' ' }, { text: `· SL ${de4.format(stop)}% ≈` }, { text: ' ' });
    first.push({ text: `${exactly2.format(sizing.slLoss)} USDC`, strong: true });
  } else if (useAtr && cfg.stopAtr > 0) {
    first.push({ text: ' ' }, { text: `· SL ${de2.format(cfg.stopAtr)} ATR` });
  }
  if (tpPct > 0 && !useAtr && cfg.stopAtr > 0) {
    first.push({ text: ' ' }, { text: '·' }, { text: ' ' }, { text: `${exactly2.format(tpPct / stop)}R`, strong: true });
  }
  if (tpPct > 0 || cfg.stopAtr > 0) first.push({ text: ' pro Trade (vor Fees), ohne Compounding' });
  else if (sizing.fixedMargin) first.push({ text: ' — Size bleibt am eingestellten Kapital, Konto wächst getrennt' });

  let liquidation: MarginPart[] | null = null;
  if (leverage >= 2) {
    liquidation = [
      { text: `Liq Long −${lev.formatLiqPct}% / Short +${lev.formatLiqPct}% · SL max` },
      { text: ' ' },
      { text: `${de3.format(lev.safeStopPct)}%`, strong: true },
      { text: ' ' },
      { text: '(vor Liquidation)' },
    ];
    if (tpPct > 0 && !useAtr) liquidation.push({ text: ' ' }, { text: '· SL nie über TP' });
  }
  return { first, liquidation };
}

/** The plain text of a line's parts. */
export function partsText(parts: MarginPart[]): string {
  return parts.map((p) => p.text).join('');
}
