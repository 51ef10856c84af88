import {
  CandlestickSeries,
  createChart,
  createSeriesMarkers,
  HistogramSeries,
  LineSeries,
  LineStyle,
  type IChartApi,
  type IPriceLine,
  type ISeriesApi,
  type ISeriesMarkersPluginApi,
  type Time,
  type UTCTimestamp,
} from 'lightweight-charts';
import { memo, useEffect, useMemo, useRef, useState } from 'react';
import { chartColumn, chartOverlays, type PriceChartData } from '../../../engine/priceChart';
import type { Trade } from '../../../engine/types';
import { CHART } from './chartStyle';
import { markerTrade, tradeAtTime, tradeMarkers, tradeRange, type MarkerPalette } from './priceMarkers';
import { useMinWidth } from './useWideScreen';

/** A theme colour by its token name (the stylesheet's value; the fallback before it has loaded). */
function themeColor(token: string, fallback: string): string {
  const value = getComputedStyle(document.documentElement).getPropertyValue(`--color-${token}`).trim();
  return value || fallback;
}

function palette() {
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
type Palette = ReturnType<typeof palette>;

/** Overlay colours by column key, from the theme's tokens. */
function overlayStyle(key: string, p: Palette): { color: string; dashed?: boolean } {
  switch (key) {
    case 'emaFast':
      return { color: p.hint };
    case 'emaSlow':
      return { color: p.accent };
    case 'emaTrend':
    case 'priceEma':
      return { color: p.muted };
    case 'vwap':
      return { color: p.hint, dashed: true };
    case 'supertrend':
      return { color: p.gain, dashed: true };
    default:
      return { color: p.subtle, dashed: key !== 'bbMid' };
  }
}

/** The chart opens on the newest bars; zooming out shows the rest. */
const OPEN_ON_BARS = 400;

const priceFormat = new Intl.NumberFormat('de-DE', { minimumFractionDigits: 1, maximumFractionDigits: 1 });

/** Bars drawn before the rest of a long run follows. */
const FIRST_BARS = 3000;

/** Hands the bars from index `from` on, with their volume and overlays, to the chart's series. */
function loadBars(p: ChartParts, data: PriceChartData, from: number, colours: Palette): void {
  const n = data.length;
  const t = chartColumn(data, 't')!;
  const o = chartColumn(data, 'o')!;
  const h = chartColumn(data, 'h')!;
  const l = chartColumn(data, 'l')!;
  const c = chartColumn(data, 'c')!;
  const v = chartColumn(data, 'v')!;
  const count = n - from;
  const candleRows = new Array(count);
  const volumeRows = new Array(count);
  const up = `${colours.gain}59`;
  const down = `${colours.loss}59`;
  for (let i = from; i < n; i++) {
    const time = t[i] as UTCTimestamp;
    candleRows[i - from] = { time, open: o[i], high: h[i], low: l[i], close: c[i] };
    volumeRows[i - from] = { time, value: v[i], color: c[i] >= o[i] ? up : down };
  }
  p.candles.setData(candleRows);
  p.volume.setData(volumeRows);
  const overlays = chartOverlays(data);
  if (p.overlays.length !== overlays.length) {
    for (const s of p.overlays) p.chart.removeSeries(s);
    p.overlays = overlays.map(({ key, label }) => {
      const style = overlayStyle(key, colours);
      return p.chart.addSeries(LineSeries, {
        color: style.color,
        lineWidth: 1,
        lineStyle: style.dashed ? LineStyle.Dashed : LineStyle.Solid,
        title: label,
        priceLineVisible: false,
        lastValueVisible: false,
        crosshairMarkerVisible: false,
      });
    });
  }
  overlays.forEach(({ values }, k) => {
    const rows = new Array(count);
    for (let i = from; i < n; i++) {
      const time = t[i] as UTCTimestamp;
      rows[i - from] = Number.isFinite(values[i]) ? { time, value: values[i] } : { time };
    }
    p.overlays[k].setData(rows);
  });
}

interface ChartParts {
  chart: IChartApi;
  candles: ISeriesApi<'Candlestick'>;
  volume: ISeriesApi<'Histogram'>;
  markers: ISeriesMarkersPluginApi<Time>;
  overlays: ISeriesApi<'Line'>[];
  levels: IPriceLine[];
}

/**
 * The run's candles with volume, the configuration's price overlays and every trade as markers.
 * A click on a marker (or on the bar a trade entered or left) focuses that trade; focusing one
 * elsewhere centres the chart on it and draws its stop and take-profit.
 */
export const PriceChart = memo(function PriceChart({
  data,
  trades,
  focused,
  onFocus,
}: {
  data: PriceChartData;
  trades: readonly Trade[];
  focused: string | null;
  onFocus: (id: string) => void;
}) {
  const box = useRef<HTMLDivElement>(null);
  const parts = useRef<ChartParts | null>(null);
  const colours = useMemo(palette, []);
  const height = useMinWidth(640) ? 360 : 280;
  const latest = useRef({ trades, onFocus });
  latest.current = { trades, onFocus };

  // The chart itself lives as long as the card.
  useEffect(() => {
    const chart = createChart(box.current!, {
      autoSize: true,
      layout: { background: { color: 'transparent' }, textColor: colours.subtle, fontSize: 11, attributionLogo: false },
      grid: { vertLines: { visible: false }, horzLines: { color: colours.border } },
      rightPriceScale: { borderColor: colours.border },
      // Conflation merges bars only where several fall on one pixel: nothing zoomed into is thinned.
      timeScale: { borderColor: colours.border, timeVisible: true, secondsVisible: false, enableConflation: true },
      localization: { locale: 'de-DE', priceFormatter: (p: number) => priceFormat.format(p) },
      // Touch: pinch to zoom, drag sideways to pan; a vertical drag still scrolls the page.
      handleScroll: { mouseWheel: true, pressedMouseMove: true, horzTouchDrag: true, vertTouchDrag: false },
      handleScale: { mouseWheel: true, pinch: true, axisPressedMouseMove: true },
    });
    const candles = chart.addSeries(CandlestickSeries, {
      upColor: colours.gain,
      downColor: colours.loss,
      borderVisible: false,
      wickUpColor: colours.gain,
      wickDownColor: colours.loss,
      priceLineVisible: false,
    });
    const volume = chart.addSeries(HistogramSeries, { priceScaleId: 'volume', priceFormat: { type: 'volume' }, lastValueVisible: false, priceLineVisible: false });
    chart.priceScale('volume').applyOptions({ scaleMargins: { top: 0.82, bottom: 0 } });
    const markers = createSeriesMarkers(candles, []);
    parts.current = { chart, candles, volume, markers, overlays: [], levels: [] };
    chart.subscribeClick((param) => {
      const { trades: shown, onFocus: focus } = latest.current;
      const id = param.hoveredObjectId
        ? markerTrade(String(param.hoveredObjectId))
        : param.time !== undefined
          ? tradeAtTime(shown, param.time as number)
          : null;
      if (id) focus(id);
    });
    // The time span in view, for tests and assistive reading of what the canvas shows.
    chart.timeScale().subscribeVisibleTimeRangeChange((range) => {
      box.current?.setAttribute('data-visible', range ? `${range.from}-${range.to}` : '');
    });
    return () => {
      chart.remove();
      parts.current = null;
    };
  }, [colours]);

  // The bars and overlays. The newest FIRST_BARS go in first, so the chart paints at once; the
  // whole run follows right after (the library draws only what is in view, so nothing is thinned).
  const [loadedFrom, setLoadedFrom] = useState(() => Math.max(0, data.length - FIRST_BARS));
  useEffect(() => {
    const p = parts.current;
    if (!p) return;
    const n = data.length;
    const first = Math.max(0, n - FIRST_BARS);
    loadBars(p, data, first, colours);
    p.chart.timeScale().setVisibleLogicalRange({ from: Math.max(0, n - first - OPEN_ON_BARS), to: n - first + 5 });
    setLoadedFrom(first);
    let frame = requestAnimationFrame(() => {
      performance.mark('lodrin-price-chart-painted');
      if (first === 0) return;
      // The rest one frame later; the view keeps its bars although their indices move.
      frame = requestAnimationFrame(() => {
        const view = p.chart.timeScale().getVisibleLogicalRange();
        loadBars(p, data, 0, colours);
        if (view) p.chart.timeScale().setVisibleLogicalRange({ from: view.from + first, to: view.to + first });
        setLoadedFrom(0);
      });
    });
    return () => cancelAnimationFrame(frame);
  }, [data, colours]);

  // Markers, the focused trade's levels, and the view centred on it.
  useEffect(() => {
    const p = parts.current;
    if (!p) return;
    const times = chartColumn(data, 't')!;
    const since = times[loadedFrom] ?? Infinity;
    const markerPalette: MarkerPalette = { gain: colours.gain, loss: colours.loss, accent: colours.accent };
    p.markers.setMarkers(
      tradeMarkers(trades, focused, markerPalette)
        .filter((m) => m.time >= since)
        .map((m) => ({ ...m, time: m.time as UTCTimestamp })),
    );
    for (const line of p.levels) p.candles.removePriceLine(line);
    p.levels = [];
    const k = focused === null ? -1 : trades.findIndex((tr) => tr.id === focused);
    if (k < 0) return;
    const trade = trades[k];
    const level = (price: number | null | undefined, title: string, color: string) => {
      if (price == null || !Number.isFinite(price)) return;
      p.levels.push(p.candles.createPriceLine({ price, color, lineWidth: 1, lineStyle: LineStyle.Dashed, axisLabelVisible: true, title }));
    };
    level(trade.entry, 'Entry', colours.accent);
    level(data.stops[k], 'Stop', colours.loss);
    level(data.targets[k], 'TP', colours.gain);
    const range = tradeRange(times, trade);
    p.chart.timeScale().setVisibleLogicalRange({ from: range.from - loadedFrom, to: range.to - loadedFrom });
  }, [data, trades, focused, colours, loadedFrom]);

  return <div ref={box} style={{ height }} className="w-full touch-pan-y" data-testid="price-chart" />;
});
