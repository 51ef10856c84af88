/**
 * The price chart's data as the engine worker hands it over: the run's bars and the price-scale
 * overlays of its configuration as columns of one Float64Array (transferred, never JSON), and the
 * initial stop and take-profit of each trade of the result it was asked for.
 */
export interface PriceChartData {
  length: number;
  /** keys.length columns of `length` values each, one after the other. */
  columns: Float64Array;
  /** "t", "o", "h", "l", "c", "v", then the overlays ("emaFast", "vwap", "supertrend", …). */
  keys: string[];
  /** The overlays' German names, by column ('' for the bar columns). */
  labels: string[];
  stops: (number | null)[];
  targets: (number | null)[];
}

/** What the bridge answers: the block still in the module's memory. */
export interface PriceChartBlock extends Omit<PriceChartData, 'columns'> {
  ptr: number;
}

/** One column of the chart data (a view, no copy); null when the configuration has no such overlay. */
export function chartColumn(data: PriceChartData, key: string): Float64Array | null {
  const i = data.keys.indexOf(key);
  return i < 0 ? null : data.columns.subarray(i * data.length, (i + 1) * data.length);
}

/** The overlay columns (everything after the six bar columns) with their names. */
export function chartOverlays(data: PriceChartData): { key: string; label: string; values: Float64Array }[] {
  return data.keys.slice(6).map((key, k) => ({
    key,
    label: data.labels[6 + k],
    values: data.columns.subarray((6 + k) * data.length, (7 + k) * data.length),
  }));
}
