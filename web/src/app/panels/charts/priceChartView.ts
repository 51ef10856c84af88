// The price chart outside React: the chart library's objects, which bars the candle series holds,
// the trades' markers and the focused trade's levels. The card creates it when a result shows and
// hands it the chart data once the engine worker has sent it.
import {
  CandlestickSeries,
  createChart,
  createSeriesMarkers,
  LineStyle,
  type IChartApi,
  type IPriceLine,
  type ISeriesApi,
  type ISeriesMarkersPluginApi,
  type Time,
  type UTCTimestamp,
} from 'lightweight-charts';
import { chartColumn, chartOverlays, type PriceChartData } from '../../../engine/priceChart';
import type { Trade } from '../../../engine/types';
import { formatDateTime } from '../../controls/format';
import { firstWindow, OPEN_ON_BARS, windowFor, type BarWindow } from './barWindow';
import { ColumnLayer } from './columnLayer';
import { markerTrade, tradeMarkers, tradeNear, tradeRange } from './priceMarkers';

export interface ChartPalette {
  gain: string;
  loss: string;
  accent: string;
  hint: string;
  muted: string;
  subtle: string;
  border: string;
}

/** How far (CSS pixels) a tap may land from a marker and still select its trade. */
const TOUCH_SLOP = 16;

const priceFormat = new Intl.NumberFormat('de-DE', { minimumFractionDigits: 1, maximumFractionDigits: 1 });

/** Overlay colours by column key, from the theme's tokens. */
export function overlayStyle(key: string, p: ChartPalette): { color: string; dashed: boolean } {
  switch (key) {
    case 'emaFast':
      return { color: p.hint, dashed: false };
    case 'emaSlow':
      return { color: p.accent, dashed: false };
    case 'emaTrend':
    case 'priceEma':
      return { color: p.muted, dashed: false };
    case 'vwap':
      return { color: p.hint, dashed: true };
    case 'supertrend':
      return { color: p.gain, dashed: true };
    default:
      return { color: p.subtle, dashed: key !== 'bbMid' };
  }
}

/** What the browser tests reach through the chart's element: the library's own scales. */
export interface ChartProbe {
  chart: IChartApi;
  candles: ISeriesApi<'Candlestick'>;
}

export class PriceChartView {
  readonly chart: IChartApi;
  private readonly candles: ISeriesApi<'Candlestick'>;
  private readonly markers: ISeriesMarkersPluginApi<Time>;
  private layer: ColumnLayer | null = null;
  private data: PriceChartData | null = null;
  private times: Float64Array = new Float64Array(0);
  private window: BarWindow = { from: 0, to: 0 };
  private trades: readonly Trade[] = [];
  private focused: string | null = null;
  private levels: IPriceLine[] = [];
  private frame = 0;
  private pointer = 'mouse';
  private readonly onPointerDown = (e: PointerEvent) => {
    this.pointer = e.pointerType;
  };

  constructor(
    private readonly box: HTMLElement & { lodrinChart?: ChartProbe },
    private readonly colours: ChartPalette,
    onFocus: (id: string) => void,
  ) {
    this.chart = createChart(box, {
      autoSize: true,
      layout: { background: { color: 'transparent' }, textColor: colours.subtle, fontSize: 11, attributionLogo: false },
      grid: { vertLines: { visible: false }, horzLines: { color: colours.border } },
      rightPriceScale: { borderColor: colours.border },
      // Conflation merges bars only where several fall on one pixel: nothing zoomed into is thinned.
      timeScale: { borderColor: colours.border, timeVisible: true, secondsVisible: false, enableConflation: true },
      // The crosshair's time as the desk writes times elsewhere (UTC, German order).
      localization: { locale: 'de-DE', priceFormatter: (p: number) => priceFormat.format(p), timeFormatter: (t: Time) => formatDateTime(t as number) },
      // Touch: pinch to zoom, drag sideways to pan; a vertical drag still scrolls the page.
      handleScroll: { mouseWheel: true, pressedMouseMove: true, horzTouchDrag: true, vertTouchDrag: false },
      handleScale: { mouseWheel: true, pinch: true, axisPressedMouseMove: true },
    });
    this.candles = this.chart.addSeries(CandlestickSeries, {
      upColor: colours.gain,
      downColor: colours.loss,
      borderVisible: false,
      wickUpColor: colours.gain,
      wickDownColor: colours.loss,
      priceLineVisible: false,
    });
    this.markers = createSeriesMarkers(this.candles, []);
    box.lodrinChart = { chart: this.chart, candles: this.candles };
    box.addEventListener('pointerdown', this.onPointerDown, { capture: true });

    // A mouse click selects the trade of the marker under it (the library's hit test); a tap,
    // which the library does not hit-test, the trade of the nearest marker within reach.
    this.chart.subscribeClick((param) => {
      const hovered = param.hoveredInfo?.objectId ?? param.hoveredObjectId;
      let id: string | null = typeof hovered === 'string' ? markerTrade(hovered) : null;
      if (!id && this.pointer === 'touch' && param.point) {
        const ts = this.chart.timeScale();
        id = tradeNear(this.trades, param.point.x, (t) => ts.timeToCoordinate(t as UTCTimestamp), TOUCH_SLOP);
      }
      if (id) onFocus(id);
    });
    // The span in view, for tests and assistive reading of what the canvas shows.
    this.chart.timeScale().subscribeVisibleTimeRangeChange((range) => {
      box.setAttribute('data-visible', range ? `${range.from}-${range.to}` : '');
    });
    this.chart.timeScale().subscribeVisibleLogicalRangeChange((range) => {
      if (range && this.data && !this.frame && this.nextWindow(range)) {
        // Older (or newer) bars follow in the next frame, not inside the library's own callback.
        this.frame = requestAnimationFrame(() => {
          this.frame = 0;
          const now = this.chart.timeScale().getVisibleLogicalRange();
          const next = now && this.nextWindow(now);
          if (next) this.load(next, true);
        });
      }
    });
  }

  dispose(): void {
    cancelAnimationFrame(this.frame);
    this.box.removeEventListener('pointerdown', this.onPointerDown, { capture: true });
    delete this.box.lodrinChart;
    this.chart.remove();
  }

  /** A new run's bars and overlays; the chart opens on its newest bars. */
  setData(data: PriceChartData | null): void {
    if (data === this.data) return;
    this.data = data;
    this.times = (data && chartColumn(data, 't')) ?? new Float64Array(0);
    if (this.layer) this.candles.detachPrimitive(this.layer);
    this.layer = null;
    if (!data) {
      this.window = { from: 0, to: 0 };
      this.candles.setData([]);
      this.markers.setMarkers([]);
      return;
    }
    this.layer = new ColumnLayer({
      open: chartColumn(data, 'o')!,
      close: chartColumn(data, 'c')!,
      volume: chartColumn(data, 'v')!,
      lines: chartOverlays(data).map(({ key, values }) => ({ values, ...overlayStyle(key, this.colours) })),
      up: this.colours.gain,
      down: this.colours.loss,
    });
    this.candles.attachPrimitive(this.layer);
    const w = firstWindow(data.length);
    this.load(w, false);
    const last = w.to - w.from - 1;
    this.chart.timeScale().setVisibleLogicalRange({ from: Math.max(0, last - OPEN_ON_BARS + 1), to: last + 5 });
    this.showFocus(true);
  }

  /** The trades' markers and, for the focused one, its levels; a newly focused trade is centred. */
  setTrades(trades: readonly Trade[], focused: string | null): void {
    const moved = focused !== this.focused;
    this.trades = trades;
    this.focused = focused;
    this.drawMarkers();
    this.showFocus(moved);
  }

  private nextWindow(range: { from: number; to: number }): BarWindow | null {
    if (!this.data) return null;
    return windowFor(this.window, this.data.length, { from: range.from + this.window.from, to: range.to + this.window.from });
  }

  /** Hands the bars of `w` to the candle series; `keepView` keeps the bars in view where they were. */
  private load(w: BarWindow, keepView: boolean): void {
    const data = this.data!;
    const started = performance.now();
    const ts = this.chart.timeScale();
    const view = keepView ? ts.getVisibleLogicalRange() : null;
    const shift = this.window.from - w.from;
    const o = chartColumn(data, 'o')!;
    const h = chartColumn(data, 'h')!;
    const l = chartColumn(data, 'l')!;
    const c = chartColumn(data, 'c')!;
    const rows = new Array(w.to - w.from);
    for (let i = w.from; i < w.to; i++) {
      rows[i - w.from] = { time: this.times[i] as UTCTimestamp, open: o[i], high: h[i], low: l[i], close: c[i] };
    }
    this.candles.setData(rows);
    this.window = w;
    this.layer?.setOffset(w.from);
    this.drawMarkers();
    if (view) ts.setVisibleLogicalRange({ from: view.from + shift, to: view.to + shift });
    performance.measure('lodrin-price-chart-window', { start: started, detail: { from: w.from, to: w.to } });
  }

  private drawMarkers(): void {
    if (!this.data || this.window.to <= this.window.from) {
      this.markers.setMarkers([]);
      return;
    }
    const since = this.times[this.window.from];
    const until = this.times[this.window.to - 1];
    const palette = { gain: this.colours.gain, loss: this.colours.loss, accent: this.colours.accent };
    this.markers.setMarkers(
      tradeMarkers(this.trades, this.focused, palette)
        .filter((m) => m.time >= since && m.time <= until)
        .map((m) => ({ ...m, time: m.time as UTCTimestamp })),
    );
  }

  /** Entry, stop and take-profit lines of the focused trade; `centre` also brings it into view. */
  private showFocus(centre: boolean): void {
    for (const line of this.levels) this.candles.removePriceLine(line);
    this.levels = [];
    const data = this.data;
    const k = this.focused === null ? -1 : this.trades.findIndex((t) => t.id === this.focused);
    if (!data || k < 0) return;
    const trade = this.trades[k];
    const level = (price: number | null | undefined, title: string, color: string) => {
      if (price == null || !Number.isFinite(price)) return;
      this.levels.push(this.candles.createPriceLine({ price, color, lineWidth: 1, lineStyle: LineStyle.Dashed, axisLabelVisible: true, title }));
    };
    level(trade.entry, 'Entry', this.colours.accent);
    level(data.stops[k], 'Stop', this.colours.loss);
    level(data.targets[k], 'TP', this.colours.gain);
    if (!centre) return;
    const range = tradeRange(this.times, trade);
    const next = windowFor(this.window, data.length, range);
    if (next) this.load(next, false);
    this.chart.timeScale().setVisibleLogicalRange({ from: range.from - this.window.from, to: range.to - this.window.from });
  }
}
