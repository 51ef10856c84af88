// An axis label as plain SVG text. The chart library's own label component splits each label into
// words and measures them in the page, which for a dozen labels per axis and three charts per
// result made a good part of each chart's drawing time; our labels are single short words.

/** What the chart library hands a custom tick (the parts read here). */
interface TickProps {
  x?: number | string;
  y?: number | string;
  index?: number;
  textAnchor?: 'start' | 'middle' | 'end' | 'inherit';
  verticalAnchor?: 'start' | 'middle' | 'end';
  fill?: string;
  className?: string;
  payload?: { value: unknown };
  tickFormatter?: (value: unknown, index: number) => string;
}

/** Offsets the library's own labels use for a one-line label (cap height 0.71em). */
const DY = { start: '0.71em', middle: '0.355em', end: '0' } as const;

export function ChartTick({ x, y, index = 0, textAnchor, verticalAnchor = 'end', fill, className, payload, tickFormatter }: TickProps) {
  const value = payload?.value;
  const text = tickFormatter ? tickFormatter(value, index) : String(value ?? '');
  return (
    <text x={x} y={y} textAnchor={textAnchor} fill={fill} fontSize={11} className={className}>
      <tspan x={x} dy={DY[verticalAnchor]}>
        {text}
      </tspan>
    </text>
  );
}
