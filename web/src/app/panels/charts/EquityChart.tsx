import { memo, useMemo, useState } from 'react';
import { CartesianGrid, Line, LineChart, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import type { BacktestResult } from '../../../engine/types';
import { equityPoints, equityTick, floorAtZero, monthTick, tickInterval } from './chartPoints';
import { axisProps, CHART, CHART_MARGIN, tooltipLabelStyle, tooltipStyle, tooltipUsdc } from './chartStyle';
import { useMinWidth } from './useWideScreen';

// Value axis width and right margin: what the plot lacks of the container's width.
const PLOT_INSET = 44 + 8;

/** Strategy equity against a 1× long buy-and-hold of the same capital. */
export const EquityChart = memo(function EquityChart({ result }: { result: BacktestResult }) {
  const points = useMemo(() => equityPoints(result), [result]);
  const low = useMemo(() => floorAtZero(points.flatMap((p) => (p.buyhold === null ? [p.equity] : [p.equity, p.buyhold]))), [points]);
  const height = useMinWidth(640) ? 256 : 224;
  const [width, setWidth] = useState(0);
  const interval = tickInterval(points.length, width - PLOT_INSET, 48);
  return (
    <div style={{ height }} data-testid="equity-chart">
      <ResponsiveContainer width="100%" height={height} onResize={setWidth}>
        <LineChart data={points} margin={CHART_MARGIN}>
          <CartesianGrid vertical={false} stroke={CHART.grid} />
          <XAxis dataKey="t" type="category" tickFormatter={monthTick} interval={interval} {...axisProps} />
          <YAxis width={44} domain={[low, 'auto']} tickFormatter={equityTick} {...axisProps} />
          <Tooltip
            contentStyle={tooltipStyle}
            labelStyle={tooltipLabelStyle}
            labelFormatter={(t) => monthTick(Number(t))}
            formatter={(v) => tooltipUsdc(v)}
            isAnimationActive={false}
          />
          <Line
            name="Buy & Hold"
            dataKey="buyhold"
            type="monotone"
            stroke={CHART.subtle}
            strokeWidth={1.2}
            dot={false}
            activeDot={false}
            connectNulls={false}
            isAnimationActive={false}
          />
          <Line
            name="Strategie"
            dataKey="equity"
            type="monotone"
            stroke={CHART.accent}
            strokeWidth={1.8}
            dot={false}
            isAnimationActive={false}
          />
        </LineChart>
      </ResponsiveContainer>
    </div>
  );
});
