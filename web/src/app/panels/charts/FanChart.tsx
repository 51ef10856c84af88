import { memo, useMemo } from 'react';
import { CartesianGrid, Line, LineChart, Tooltip, XAxis, YAxis } from 'recharts';
import type { MonteCarloResult } from '../../../engine/types';
import { axisWidth, fanTick, floorAtZero, labelWidth, tickInterval } from './chartPoints';
import { axisProps, CHART, CHART_MARGIN, tooltipLabelStyle, tooltipStyle, tooltipUsdc, valueAxisProps } from './chartStyle';
import { StagedChart } from './StagedChart';
import { unmeasuredLine } from './unmeasuredLine';

const HEIGHT = 192;

/** The Monte-Carlo spread of the equity along the trades: 95 %, median and 5 % paths; drawn in tasks of its own (see staged). */
export const FanChart = memo(function FanChart({ mc }: { mc: MonteCarloResult }) {
  return <StagedChart value={mc} height={HEIGHT} testId="fan-chart" plot={(m, width) => <FanPlot mc={m} width={width} />} />;
});

const FanPlot = memo(function FanPlot({ mc, width }: { mc: MonteCarloResult; width: number }) {
  const points = mc.band;
  const [low, high] = useMemo(() => {
    const values = points.flatMap((p) => [p.p5, p.p50, p.p95]);
    return [floorAtZero(values), Math.max(0, ...values)];
  }, [points]);
  const yWidth = axisWidth(44, [fanTick(low), fanTick(high), fanTick(high * 1.2)]);
  const interval = tickInterval(points.length, width - yWidth - 8, 24, labelWidth(String(points.at(-1)?.i ?? '')));
  const line = (key: 'p95' | 'p50' | 'p5', name: string, stroke: string, strokeWidth: number) => (
    <Line
      name={name}
      dataKey={key}
      type="monotone"
      stroke={stroke}
      strokeWidth={strokeWidth}
      dot={false}
      isAnimationActive={false}
      shape={unmeasuredLine}
    />
  );
  return (
    <LineChart width={width} height={HEIGHT} data={points} margin={CHART_MARGIN}>
      <CartesianGrid vertical={false} stroke={CHART.grid} />
      <XAxis dataKey="i" type="category" interval={interval} {...axisProps} />
      <YAxis width={yWidth} domain={[low, 'auto']} tickFormatter={fanTick} {...valueAxisProps} />
      <Tooltip
        contentStyle={tooltipStyle}
        labelStyle={tooltipLabelStyle}
        labelFormatter={(i) => `nach ${i} Trades`}
        formatter={(v) => tooltipUsdc(v)}
        isAnimationActive={false}
      />
      {line('p95', '95 %', CHART.band95, 1.2)}
      {line('p50', 'Median', CHART.accent, 1.8)}
      {line('p5', '5 %', CHART.loss, 1.2)}
    </LineChart>
  );
});
