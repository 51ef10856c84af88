import { memo, useEffect, useMemo, useRef } from 'react';
import { chartOverlays, type PriceChartData } from '../../../engine/priceChart';
import type { Trade } from '../../../engine/types';
import { CHART } from './chartStyle';
import { overlayStyle, PriceChartView, type ChartPalette } from './priceChartView';
import { useMinWidth } from './useWideScreen';

/** A theme colour by its token name (the stylesheet's value; the fallback before it has loaded). */
function themeColor(token: string, fallback: string): string {
  const value = getComputedStyle(document.documentElement).getPropertyValue(`--color-${token}`).trim();
  return value || fallback;
}

function palette(): ChartPalette {
  return {
    gain: themeColor('gain', '#6aa37c'),
    loss: themeColor('loss', '#c27474'),
    accent: themeColor('accent', CHART.accent),
    hint: themeColor('hint', '#c4a35a'),
    muted: themeColor('muted', '#a1a1aa'),
    subtle: themeColor('subtle', CHART.subtle),
    border: themeColor('border', CHART.grid),
  };
}

/**
 * The run's candles with volume, the configuration's price overlays and every trade as markers.
 * The chart is made as soon as the result shows and fills when its data arrives. A click on a
 * marker (a tap near one) focuses that trade; focusing one elsewhere centres the chart on it and
 * draws its stop and take-profit.
 */
export const PriceChart = memo(function PriceChart({
  data,
  trades,
  focused,
  onFocus,
}: {
  data: PriceChartData | null;
  trades: readonly Trade[];
  focused: string | null;
  onFocus: (id: string) => void;
}) {
  const box = useRef<HTMLDivElement>(null);
  const view = useRef<PriceChartView | null>(null);
  const colours = useMemo(palette, []);
  const height = useMinWidth(640) ? 360 : 280;
  const focus = useRef(onFocus);
  focus.current = onFocus;

  useEffect(() => {
    const v = new PriceChartView(box.current!, colours, (id) => focus.current(id));
    view.current = v;
    return () => {
      v.dispose();
      view.current = null;
    };
  }, [colours]);

  useEffect(() => {
    const v = view.current;
    if (!v) return;
    v.setData(data);
    if (!data) return;
    const frame = requestAnimationFrame(() => performance.mark('lodrin-price-chart-painted'));
    return () => cancelAnimationFrame(frame);
  }, [data, colours]);

  useEffect(() => view.current?.setTrades(trades, focused), [trades, focused, colours]);

  const legend = data ? chartOverlays(data) : [];
  return (
    <div>
      {legend.length > 0 && (
        <ul className="mb-2 flex flex-wrap gap-x-3 gap-y-1 text-[11px] text-subtle" aria-label="Indikatoren im Chart" data-testid="price-chart-legend">
          {legend.map(({ key, label }) => {
            const style = overlayStyle(key, colours);
            return (
              <li key={key} className="flex items-center gap-1.5 whitespace-nowrap">
                <span aria-hidden className="inline-block w-3 border-t" style={{ borderColor: style.color, borderTopStyle: style.dashed ? 'dashed' : 'solid' }} />
                {label}
              </li>
            );
          })}
        </ul>
      )}
      <div className="relative">
        <div ref={box} style={{ height }} className="w-full touch-pan-y" data-testid="price-chart" data-loaded={data ? 'true' : 'false'} />
        {!data && (
          <p className="pointer-events-none absolute inset-0 flex items-center justify-center text-sm text-muted" data-testid="price-chart-empty">
            Chart wird aufgebaut …
          </p>
        )}
      </div>
    </div>
  );
});
