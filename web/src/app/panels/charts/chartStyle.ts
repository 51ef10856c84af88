// Colours and common axis settings of the three result charts (the theme's values, since the
// chart library draws into SVG attributes rather than through the stylesheet).
import type { CSSProperties } from 'react';
import { formatUsdc } from '../../controls/format';
import { ChartTick } from './ChartTick';

export const CHART = {
  grid: '#27272a',
  axis: '#71717a',
  accent: '#c8ccd4',
  subtle: '#71717a',
  loss: '#c27474',
  band95: '#5b8c7a',
  pinned: '#c4a35a',
} as const;

export const CHART_MARGIN = { top: 8, right: 8, left: 0, bottom: 0 };

export const axisProps = {
  stroke: CHART.axis,
  tick: ChartTick,
  tickLine: { stroke: CHART.axis },
} as const;

/**
 * A value axis draws every tick: its few ticks never collide, and thinning them makes the chart
 * library measure each label in the page (a forced layout per chart).
 */
export const valueAxisProps = { ...axisProps, interval: 0 } as const;

export const tooltipStyle: CSSProperties = {
  background: '#121214',
  border: '1px solid #27272a',
  borderRadius: 8,
  fontSize: 12,
};

export const tooltipLabelStyle: CSSProperties = { color: '#a1a1aa', marginBottom: 2 };

/** Amount in a chart tooltip: 2 decimals below 1,000 USDC, else none. */
export function tooltipUsdc(value: unknown): string {
  const v = Number(value);
  return formatUsdc(v, Math.abs(v) < 1000 ? 2 : 0);
}
