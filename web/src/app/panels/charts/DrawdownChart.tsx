import { memo, useMemo, useState } from 'react';
import { Area, AreaChart, CartesianGrid, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import type { BacktestResult } from '../../../engine/types';
import { formatPct } from '../../controls/format';
import { axisWidth, drawdownPoints, drawdownTick, MONTH_LABEL_PX, monthTick, tickInterval } from './chartPoints';
import { axisProps, CHART, CHART_MARGIN, tooltipLabelStyle, tooltipStyle, valueAxisProps } from './chartStyle';
import { useStaged } from './staged';

const HEIGHT = 144;

/** Fall of the equity from its running peak, as a filled area below 0; drawn in a task of its own (see staged). */
export const DrawdownChart = memo(function DrawdownChart({ result }: { result: BacktestResult }) {
  const shown = useStaged(result);
  return (
    <div style={{ height: HEIGHT }} data-testid="drawdown-chart">
      {shown && <DrawdownPlot result={shown} />}
    </div>
  );
});

const DrawdownPlot = memo(function DrawdownPlot({ result }: { result: BacktestResult }) {
  const points = useMemo(() => drawdownPoints(result.equity), [result]);
  const [width, setWidth] = useState(0);
  const deepest = useMemo(() => points.reduce((lo, p) => Math.min(lo, p.dd), 0), [points]);
  const yWidth = axisWidth(40, [drawdownTick(deepest)]);
  const interval = tickInterval(points.length, width - yWidth - 8, 48, MONTH_LABEL_PX);
  return (
    <ResponsiveContainer width="100%" height={HEIGHT} onResize={setWidth}>
      <AreaChart data={points} margin={CHART_MARGIN}>
        <CartesianGrid vertical={false} stroke={CHART.grid} />
        <XAxis dataKey="t" type="category" tickFormatter={monthTick} interval={interval} {...axisProps} />
        <YAxis width={yWidth} domain={['dataMin', 0]} tickFormatter={drawdownTick} {...valueAxisProps} />
        <Tooltip
          contentStyle={tooltipStyle}
          labelStyle={tooltipLabelStyle}
          labelFormatter={(t) => monthTick(Number(t))}
          formatter={(v) => formatPct(Number(v))}
          isAnimationActive={false}
        />
        <Area
          name="Drawdown"
          dataKey="dd"
          type="monotone"
          stroke={CHART.loss}
          fill={CHART.loss}
          fillOpacity={0.2}
          baseValue={0}
          isAnimationActive={false}
        />
      </AreaChart>
    </ResponsiveContainer>
  );
});
