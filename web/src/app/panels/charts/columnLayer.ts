// Volume bars and the price overlays of the price chart, drawn straight from the chart data's typed
// columns by one primitive on the candle series. As series of their own they would cost the chart
// library an object, a map entry and a time-scale merge per bar and series: on the 1-minute maximum
// that was most of the time before the first paint and of every later hand-over.
import type {
  AutoscaleInfo,
  IChartApi,
  IPrimitivePaneRenderer,
  IPrimitivePaneView,
  ISeriesApi,
  ISeriesPrimitive,
  Logical,
  SeriesAttachedParameter,
  Time,
} from 'lightweight-charts';

type Target = Parameters<IPrimitivePaneRenderer['draw']>[0];

/** Values per block of the range index. */
const BLOCK = 128;

/**
 * Lowest and highest finite value of several columns over index ranges: each block of BLOCK bars
 * keeps its own, so a query over the whole 1-minute run reads about a thousand blocks, not every bar.
 */
export class RangeExtent {
  private readonly lo: Float64Array;
  private readonly hi: Float64Array;

  constructor(private readonly columns: readonly Float64Array[]) {
    const n = columns[0]?.length ?? 0;
    const blocks = Math.ceil(n / BLOCK);
    this.lo = new Float64Array(blocks).fill(Infinity);
    this.hi = new Float64Array(blocks).fill(-Infinity);
    for (const col of columns) {
      for (let i = 0; i < n; i++) {
        const v = col[i];
        if (!Number.isFinite(v)) continue;
        const b = (i / BLOCK) | 0;
        if (v < this.lo[b]) this.lo[b] = v;
        if (v > this.hi[b]) this.hi[b] = v;
      }
    }
  }

  /** The extent over indices `from`…`to` (inclusive, clamped to the columns); null when nothing there is finite. */
  extent(from: number, to: number): { min: number; max: number } | null {
    const n = this.columns[0]?.length ?? 0;
    const a = Math.max(0, Math.ceil(from));
    const z = Math.min(n - 1, Math.floor(to));
    let min = Infinity;
    let max = -Infinity;
    const scan = (i0: number, i1: number) => {
      for (const col of this.columns) {
        for (let i = i0; i <= i1; i++) {
          const v = col[i];
          if (v < min) min = v;
          if (v > max) max = v;
        }
      }
    };
    if (a > z) return null;
    const firstWhole = Math.ceil(a / BLOCK);
    const lastWhole = Math.floor((z + 1) / BLOCK) - 1;
    if (firstWhole > lastWhole) {
      scan(a, z);
    } else {
      scan(a, firstWhole * BLOCK - 1);
      for (let b = firstWhole; b <= lastWhole; b++) {
        if (this.lo[b] < min) min = this.lo[b];
        if (this.hi[b] > max) max = this.hi[b];
      }
      scan((lastWhole + 1) * BLOCK, z);
    }
    return min <= max ? { min, max } : null;
  }
}

export interface OverlayLine {
  values: Float64Array;
  color: string;
  dashed: boolean;
}

export interface ColumnLayerInput {
  open: Float64Array;
  close: Float64Array;
  volume: Float64Array;
  lines: OverlayLine[];
  up: string;
  down: string;
}

/** Share of the pane's height at its bottom that the volume bars may fill. */
const VOLUME_SHARE = 0.18;
const VOLUME_ALPHA = 0.35;

/**
 * The primitive. Its logical index 0 is data index `offset` (the first bar handed to the candle
 * series); the chart's view is mapped onto the columns through the time scale, so what is drawn
 * follows scrolling and zooming without copying anything.
 */
export class ColumnLayer implements ISeriesPrimitive<Time> {
  private chart: IChartApi | null = null;
  private series: ISeriesApi<'Candlestick'> | null = null;
  private requestUpdate: (() => void) | null = null;
  private offset = 0;
  private readonly lineExtent: RangeExtent;
  private readonly volumeExtent: RangeExtent;
  private readonly views: IPrimitivePaneView[];

  constructor(private readonly input: ColumnLayerInput) {
    this.lineExtent = new RangeExtent(input.lines.map((l) => l.values));
    this.volumeExtent = new RangeExtent([input.volume]);
    this.views = [
      { zOrder: () => 'bottom', renderer: () => ({ draw: (target) => this.drawVolume(target) }) },
      { zOrder: () => 'normal', renderer: () => ({ draw: (target) => this.drawLines(target) }) },
    ];
  }

  attached({ chart, series, requestUpdate }: SeriesAttachedParameter<Time>): void {
    this.chart = chart as IChartApi;
    this.series = series as ISeriesApi<'Candlestick'>;
    this.requestUpdate = requestUpdate;
  }

  detached(): void {
    this.chart = null;
    this.series = null;
    this.requestUpdate = null;
  }

  setOffset(offset: number): void {
    this.offset = offset;
    this.requestUpdate?.();
  }

  paneViews(): readonly IPrimitivePaneView[] {
    return this.views;
  }

  /** The overlays keep the price scale wide enough to show them, as series of their own would. */
  autoscaleInfo(start: Logical, end: Logical): AutoscaleInfo | null {
    const e = this.lineExtent.extent(start + this.offset, end + this.offset);
    return e && { priceRange: { minValue: e.min, maxValue: e.max } };
  }

  /** Data indices in view (one bar of slack each side) and the linear map from data index to media x. */
  private span(): { first: number; last: number; x0: number; step: number } | null {
    const ts = this.chart?.timeScale();
    const range = ts?.getVisibleLogicalRange();
    if (!ts || !range) return null;
    const a = ts.logicalToCoordinate(0 as Logical);
    const b = ts.logicalToCoordinate(1 as Logical);
    if (a === null || b === null) return null;
    const n = this.input.volume.length;
    const first = Math.max(this.offset, Math.floor(range.from) - 1 + this.offset);
    const last = Math.min(n - 1, Math.ceil(range.to) + 1 + this.offset);
    if (first > last) return null;
    return { first, last, x0: a - this.offset * (b - a), step: b - a };
  }

  private drawVolume(target: Target): void {
    const span = this.span();
    if (!span) return;
    const { first, last, x0, step } = span;
    const top = this.volumeExtent.extent(first, last)?.max ?? 0;
    if (!(top > 0)) return;
    const { open, close, volume, up, down } = this.input;
    target.useBitmapCoordinateSpace(({ context: ctx, bitmapSize, horizontalPixelRatio: hr }) => {
      const height = bitmapSize.height * VOLUME_SHARE;
      const bottom = bitmapSize.height;
      const stepPx = step * hr;
      const width = stepPx >= 3 ? Math.floor(stepPx) - 1 : Math.max(1, Math.floor(stepPx));
      const ups = new Path2D();
      const downs = new Path2D();
      // Where several bars share a pixel column, the highest of them stands for all.
      let column = NaN;
      let best = -1;
      let rising = true;
      const flush = () => {
        if (best < 0) return;
        const h = Math.max(1, Math.round((best / top) * height));
        (rising ? ups : downs).rect(column - (width >> 1), bottom - h, width, h);
      };
      for (let i = first; i <= last; i++) {
        const px = Math.round((x0 + i * step) * hr);
        if (px !== column) {
          flush();
          column = px;
          best = -1;
        }
        if (volume[i] > best) {
          best = volume[i];
          rising = close[i] >= open[i];
        }
      }
      flush();
      ctx.globalAlpha = VOLUME_ALPHA;
      ctx.fillStyle = up;
      ctx.fill(ups);
      ctx.fillStyle = down;
      ctx.fill(downs);
      ctx.globalAlpha = 1;
    });
  }

  private drawLines(target: Target): void {
    const span = this.span();
    const series = this.series;
    if (!span || !series || this.input.lines.length === 0) return;
    const { first, last, x0, step } = span;
    // The price scale is linear: two prices give the map for all of them.
    const ref = this.input.close[last];
    const ya = series.priceToCoordinate(ref);
    const yb = series.priceToCoordinate(ref + 1);
    if (ya === null || yb === null) return;
    const slope = yb - ya;
    target.useBitmapCoordinateSpace(({ context: ctx, horizontalPixelRatio: hr, verticalPixelRatio: vr }) => {
      ctx.lineWidth = Math.max(1, Math.floor(hr));
      ctx.lineJoin = 'round';
      for (const line of this.input.lines) {
        const values = line.values;
        ctx.beginPath();
        let down = false;
        // Per pixel column: first, lowest, highest and last value, so dense stretches keep their range.
        let column = NaN;
        let firstY = 0;
        let lo = 0;
        let hi = 0;
        let lastY = 0;
        const flush = () => {
          if (Number.isNaN(column)) return;
          if (!down) {
            ctx.moveTo(column, firstY);
            down = true;
          } else ctx.lineTo(column, firstY);
          if (lo !== firstY || hi !== firstY) {
            ctx.lineTo(column, lo);
            ctx.lineTo(column, hi);
          }
          ctx.lineTo(column, lastY);
          column = NaN;
        };
        for (let i = first; i <= last; i++) {
          const v = values[i];
          if (!Number.isFinite(v)) {
            flush();
            down = false;
            continue;
          }
          const px = Math.round((x0 + i * step) * hr) + 0.5;
          const py = (ya + (v - ref) * slope) * vr;
          if (px !== column) {
            flush();
            column = px;
            firstY = lo = hi = py;
          }
          if (py < lo) lo = py;
          if (py > hi) hi = py;
          lastY = py;
        }
        flush();
        ctx.strokeStyle = line.color;
        ctx.setLineDash(line.dashed ? [4 * hr, 3 * hr] : []);
        ctx.stroke();
      }
      ctx.setLineDash([]);
    });
  }
}
