import { memo, useMemo } from 'react';
import { CartesianGrid, Line, LineChart, Tooltip, XAxis, YAxis } from 'recharts';
import type { BacktestResult, EquityPoint } from '../../../engine/types';
import { axisWidth, equityPoints, withPinned, equityTick, floorAtZero, MONTH_LABEL_PX, monthTick, tickInterval } from './chartPoints';
import { axisProps, CHART, CHART_MARGIN, tooltipLabelStyle, tooltipStyle, tooltipUsdc, valueAxisProps } from './chartStyle';
import { StagedChart } from './StagedChart';
import { unmeasuredLine } from './unmeasuredLine';
import { useMinWidth } from './useWideScreen';

interface EquityChartProps {
  result: BacktestResult;
  pinned?: readonly EquityPoint[] | null;
}

/**
 * Strategy equity against a 1× long buy-and-hold of the same capital (and the pinned run's curve,
 * if any); a new result or width is drawn in a task of its own (see staged).
 */
export const EquityChart = memo(function EquityChart({ result, pinned = null }: EquityChartProps) {
  const height = useMinWidth(640) ? 256 : 224;
  const value = useMemo(() => ({ result, pinned }), [result, pinned]);
  return (
    <StagedChart value={value} height={height} testId="equity-chart" plot={(v, width) => <EquityPlot {...v} width={width} height={height} />} />
  );
});

const EquityPlot = memo(function EquityPlot({ result, pinned, width, height }: EquityChartProps & { width: number; height: number }) {
  const points = useMemo(() => (pinned ? withPinned(equityPoints(result), pinned) : equityPoints(result)), [result, pinned]);
  const [low, high] = useMemo(() => {
    const values = points.flatMap((p) => [p.equity, p.buyhold, p.pinned].filter((v): v is number => typeof v === 'number'));
    return [floorAtZero(values), Math.max(0, ...values)];
  }, [points]);
  const yWidth = axisWidth(44, [equityTick(low), equityTick(high), equityTick(high * 1.2)]);
  const interval = tickInterval(points.length, width - yWidth - 8, 48, MONTH_LABEL_PX);
  return (
    <LineChart width={width} height={height} data={points} margin={CHART_MARGIN}>
      <CartesianGrid vertical={false} stroke={CHART.grid} />
      <XAxis dataKey="t" type="category" tickFormatter={monthTick} interval={interval} {...axisProps} />
      <YAxis width={yWidth} domain={[low, 'auto']} tickFormatter={equityTick} {...valueAxisProps} />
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
        shape={unmeasuredLine}
      />
      {pinned && (
        <Line
          name="Angeheftet"
          dataKey="pinned"
          type="monotone"
          stroke={CHART.pinned}
          strokeWidth={1.4}
          strokeDasharray="4 3"
          dot={false}
          activeDot={false}
          connectNulls={false}
          isAnimationActive={false}
          shape={unmeasuredLine}
        />
      )}
      <Line
        name="Strategie"
        dataKey="equity"
        type="monotone"
        stroke={CHART.accent}
        strokeWidth={1.8}
        dot={false}
        isAnimationActive={false}
        shape={unmeasuredLine}
      />
    </LineChart>
  );
});
