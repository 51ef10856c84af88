import { memo, useMemo } from 'react';
import { Area, AreaChart, CartesianGrid, Tooltip, XAxis, YAxis } from 'recharts';
import type { BacktestResult } from '../../../engine/types';
import { formatPct } from '../../controls/format';
import { axisWidth, drawdownPoints, drawdownTick, MONTH_LABEL_PX, monthTick, tickInterval } from './chartPoints';
import { axisProps, CHART, CHART_MARGIN, tooltipLabelStyle, tooltipStyle, valueAxisProps } from './chartStyle';
import { StagedChart } from './StagedChart';

const HEIGHT = 144;

/** Fall of the equity from its running peak, as a filled area below 0; drawn in tasks of its own (see staged). */
export const DrawdownChart = memo(function DrawdownChart({ result }: { result: BacktestResult }) {
  return <StagedChart value={result} height={HEIGHT} testId="drawdown-chart" plot={(r, width) => <DrawdownPlot result={r} width={width} />} />;
});

const DrawdownPlot = memo(function DrawdownPlot({ result, width }: { result: BacktestResult; width: number }) {
  const points = useMemo(() => drawdownPoints(result.equity), [result]);
  const deepest = useMemo(() => points.reduce((lo, p) => Math.min(lo, p.dd), 0), [points]);
  const yWidth = axisWidth(40, [drawdownTick(deepest)]);
  const interval = tickInterval(points.length, width - yWidth - 8, 48, MONTH_LABEL_PX);
  return (
    <AreaChart width={width} height={HEIGHT} data={points} margin={CHART_MARGIN}>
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
  );
});
