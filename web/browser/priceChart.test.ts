// The price chart's canvas in Debian's Chromium against the built app, on the built-in 4-hour data:
// a mouse click on a trade's marker (found through the chart's own time and price scales) selects
// that trade in the trade log, a click beside it does not; on a phone (390×844, touch) the chart
// spans the screen, a sideways drag pans it and a tap next to a marker selects its trade.
// Screenshots of both sizes go to test-artifacts/.
import fs from 'node:fs';
import path from 'node:path';
import { type Browser, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, waitForRun, waitForStartUpdate } from './desk';
import { repoDir, serveApp, type ServedApp } from './serveApp';

const artifacts = path.join(repoDir, 'test-artifacts');

let app: ServedApp;
let browser: Browser;

interface Marker {
  /** The trade's id (its row's data-trade). */
  id: string;
  /** Page coordinates (CSS pixels) of the marker's centre. */
  x: number;
  y: number;
  /** Page x of the top edge of the chart's pane, for a click far from every marker. */
  top: number;
}

async function openDesk(context: BrowserContext, errors: string[]): Promise<Page> {
  await context.route('**/*', (route) => (new URL(route.request().url()).hostname === '127.0.0.1' ? route.continue() : route.abort()));
  const page = await context.newPage();
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(app.url);
  await waitForStartUpdate(page);
  await page.getByLabel('Timeframe').selectOption('4h');
  await page.getByRole('button', { name: 'Backtest starten' }).click();
  await waitForRun(page);
  // A chart that never fills says what the result column showed instead (no result, an error, the
  // chart's own failure or its waiting text).
  await page.locator('[data-testid=price-chart][data-loaded=true]').waitFor({ timeout: 60_000 }).catch(async (e: Error) => {
    const column = await page.locator('#desk-ergebnis').innerText().catch(() => '');
    throw new Error(`${e.message}\nresult column: ${column.slice(0, 600)}`);
  });
  return page;
}

/** The tab bar of the result column: the wide one, or the phone's. */
const tab = (page: Page, name: string) => {
  const bar = page.viewportSize()!.width < 1024 ? '[aria-label=Bereiche]' : '[aria-label=Ergebnisbereiche]';
  return page.locator(bar).getByRole('tab', { name, exact: true });
};

/** The trade ids of the log's first page (entry time and side are the first two parts of an id). */
async function tradeIds(page: Page): Promise<string[]> {
  await tab(page, 'Trades').click();
  const ids = await page.locator('tr[data-trade]').evaluateAll((rows) => rows.map((r) => r.getAttribute('data-trade')!));
  await tab(page, 'Ergebnis').click();
  return ids;
}

/**
 * Brings the entry of trade `id` into view and returns where its entry marker is drawn: the
 * library puts an arrow below a long's bar (above a short's) at the bar's low (high), half the
 * marker's height and a margin away, both from the bar spacing.
 */
async function entryMarker(page: Page, id: string): Promise<Marker> {
  const [entryTime, side] = id.split('-');
  const chart = page.getByTestId('price-chart');
  await chart.scrollIntoViewIfNeeded();
  const local = await chart.evaluate(
    async (el, { time, long }) => {
      const { chart: api, candles } = (el as HTMLElement & { lodrinChart: { chart: any; candles: any } }).lodrinChart;
      const ts = api.timeScale();
      const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      // Scroll back a screen at a time, as a user would, until the chart holds the bar.
      for (let i = 0; i < 200 && !candles.data().some((b: { time: number }) => b.time === time); i++) {
        const r = ts.getVisibleLogicalRange();
        ts.setVisibleLogicalRange({ from: r.from - (r.to - r.from), to: r.from });
        await frames();
      }
      ts.setVisibleRange({ from: time - 40 * 14_400, to: time + 40 * 14_400 });
      const odd = (v: number) => (Math.ceil(v) % 2 === 0 ? Math.ceil(v) - 1 : Math.ceil(v));
      const even = (v: number) => (Math.ceil(v) % 2 !== 0 ? Math.ceil(v) - 1 : Math.ceil(v));
      const place = () => {
        const bar = candles.data().find((b: { time: number }) => b.time === time);
        const spacing = ts.logicalToCoordinate(1) - ts.logicalToCoordinate(0);
        const base = Math.min(Math.max(spacing, 12), 30);
        const half = even(odd(base)) / 2;
        const margin = Math.max(odd(base * 0.1), 3);
        const y = long ? candles.priceToCoordinate(bar.low) + half + margin : candles.priceToCoordinate(bar.high) - half - margin;
        return { x: ts.timeToCoordinate(time), y };
      };
      // Until the view has settled (a new window of bars and the price scale follow in later frames).
      let at = place();
      for (let i = 0; i < 30; i++) {
        await frames();
        const next = place();
        if (Math.abs(next.x - at.x) < 0.5 && Math.abs(next.y - at.y) < 0.5) break;
        at = next;
      }
      return at;
    },
    { time: Number(entryTime), long: side === 'long' },
  );
  const box = (await chart.boundingBox())!;
  return { id, x: box.x + local.x, y: box.y + local.y, top: box.y };
}

/** The focused trade as the chart's caption names it, or null. */
async function focusLine(page: Page): Promise<string | null> {
  const line = page.getByTestId('price-chart-focus');
  return (await line.count()) ? line.innerText() : null;
}

beforeAll(async () => {
  fs.mkdirSync(artifacts, { recursive: true });
  app = await serveApp();
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await app?.close();
});

describe('trade markers on the price chart canvas (1440×900)', () => {
  const errors: string[] = [];
  let page: Page;

  beforeAll(async () => {
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, locale: 'de-DE', timezoneId: 'UTC' });
    page = await openDesk(context, errors);
  });

  it('a click on a marker selects its trade in the log; a click beside it selects nothing', async () => {
    const ids = await tradeIds(page);
    expect(ids.length).toBeGreaterThan(0);
    // The oldest trade: the chart opens on the newest bars, so reaching it means scrolling back.
    const id = ids.at(-1)!;
    const marker = await entryMarker(page, id);
    expect(await focusLine(page)).toBeNull();

    // Same bar, far above every marker: the library's hit test finds nothing there.
    await page.mouse.click(marker.x, marker.top + 6);
    await page.waitForTimeout(200);
    expect(await focusLine(page)).toBeNull();

    // The pointer comes to rest on the marker (the library hit-tests as the mouse moves: the
    // crosshair then reports the marker under it), then clicks.
    await page.getByTestId('price-chart').evaluate((el) => {
      const probe = el as HTMLElement & { lodrinChart: { chart: any }; hovered?: unknown };
      probe.lodrinChart.chart.subscribeCrosshairMove((p: { hoveredObjectId?: unknown }) => (probe.hovered = p.hoveredObjectId));
    });
    const hovered = () => page.getByTestId('price-chart').evaluate((el) => (el as HTMLElement & { hovered?: unknown }).hovered ?? null);
    await page.mouse.move(marker.x - 20, marker.y, { steps: 4 });
    await page.mouse.move(marker.x, marker.y, { steps: 4 });
    await expect
      .poll(async () => {
        await page.mouse.move(marker.x, marker.y + 1);
        await page.mouse.move(marker.x, marker.y);
        return hovered();
      }, { timeout: 15_000 })
      .toBe(`${id}|in`);
    // Under load a long task can fall between press and release, and the library then sees no
    // click; selecting is idempotent, so the click is repeated until the log follows.
    await expect
      .poll(async () => {
        await page.mouse.click(marker.x, marker.y);
        return focusLine(page);
      }, { timeout: 30_000, intervals: [500] })
      .toMatch(new RegExp(`^${id.split('-')[1].toUpperCase()} `));
    await page.mouse.move(marker.x + 60, marker.top + 6);
    await page.getByTestId('price-chart-card').screenshot({ path: path.join(artifacts, 'price-chart-marker-1440x900.png') });
    await page.screenshot({ path: path.join(artifacts, 'result-1440x900.png') });

    // The log highlights the row and shows its page.
    await tab(page, 'Trades').click();
    const row = page.locator(`tr[data-trade="${id}"]`);
    await expect.poll(() => row.getAttribute('aria-selected'), { timeout: 15_000 }).toBe('true');
    expect(await row.isVisible()).toBe(true);
    expect(errors).toEqual([]);
  });
});

describe('the price chart on a phone (390×844, touch)', () => {
  const errors: string[] = [];
  let page: Page;

  beforeAll(async () => {
    const context = await browser.newContext({
      viewport: { width: 390, height: 844 },
      hasTouch: true,
      isMobile: true,
      deviceScaleFactor: 2,
      locale: 'de-DE',
      timezoneId: 'UTC',
    });
    page = await openDesk(context, errors);
    await tab(page, 'Ergebnis').click();
  });

  it('spans the screen, nothing runs off it sideways, and the texts read in full', async () => {
    const card = page.getByTestId('price-chart-card');
    await card.scrollIntoViewIfNeeded();
    const cardBox = (await card.boundingBox())!;
    const chartBox = (await page.getByTestId('price-chart').boundingBox())!;
    expect(cardBox.width).toBeGreaterThan(350);
    expect(chartBox.width).toBeGreaterThan(cardBox.width - 40);
    expect(await page.evaluate(() => document.documentElement.scrollWidth)).toBeLessThanOrEqual(390);
    // No German label cut off: the header's buttons and the card's texts fit their boxes, and the
    // lookahead badge's label stays on one line.
    const overflowing = await page.evaluate(() =>
      [...document.querySelectorAll('[aria-label=Steuerung] button, [data-testid=price-chart-card] :is(p, span, li, button)')]
        .filter((e) => e.scrollWidth > e.clientWidth + 1)
        .map((e) => e.textContent),
    );
    expect(overflowing).toEqual([]);
    const labelLines = await page.getByTestId('lookahead-badge').locator('span').first().evaluate((el) => {
      const range = document.createRange();
      range.selectNodeContents(el);
      return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;
    });
    expect(labelLines).toBe(1);
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: path.join(artifacts, 'result-390x844.png') });
  });

  it('a sideways drag pans to older bars, a tap next to a marker selects its trade', async () => {
    const chart = page.getByTestId('price-chart');
    await chart.scrollIntoViewIfNeeded();
    const box = (await chart.boundingBox())!;
    const before = Number((await chart.getAttribute('data-visible'))!.split('-')[0]);
    const cdp = await page.context().newCDPSession(page);
    const y = box.y + box.height / 2;
    const touch = (type: 'touchStart' | 'touchMove' | 'touchEnd', x: number, at = y) =>
      cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y: at }] });
    // A gesture's events go out together: a finger resting 240 ms after touching down is a long
    // press to the library (its crosshair then follows the finger, the chart neither pans nor takes
    // a tap), and under load the round trips between single events take that long. A drag the
    // library still took for a long press (a long task between the events) is repeated.
    const drag = () =>
      Promise.all([
        touch('touchStart', box.x + 60),
        ...Array.from({ length: 12 }, (_, i) => touch('touchMove', box.x + 80 + 20 * i)),
        touch('touchEnd', box.x + 300),
      ]);
    await expect
      .poll(async () => {
        await drag();
        return Number((await chart.getAttribute('data-visible'))!.split('-')[0]);
      }, { timeout: 15_000, intervals: [500] })
      .toBeLessThan(before);

    const ids = await tradeIds(page);
    const marker = await entryMarker(page, ids.at(-1)!);
    // A finger lands beside the small arrow: within reach, the nearest marker's trade.
    await Promise.all([touch('touchStart', marker.x + 7, marker.y + 5), touch('touchEnd', marker.x + 7, marker.y + 5)]);
    await expect.poll(() => focusLine(page), { timeout: 15_000 }).toMatch(new RegExp(`^${marker.id.split('-')[1].toUpperCase()} `));
    await page.getByTestId('price-chart-card').screenshot({ path: path.join(artifacts, 'price-chart-390x844.png') });
    expect(errors).toEqual([]);
  });
});
