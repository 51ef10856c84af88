import { useEffect } from 'react';
import { Play } from 'lucide-react';
import { Button } from './controls/Button';
import { cn } from './controls/cn';
import { formatPct, formatSpan, formatUsdc } from './controls/format';
import { SampleWindowSelect } from './controls/SampleWindowSelect';
import { deskStore, useDesk } from './store';

const count = new Intl.NumberFormat('de-DE');

function usdc(v: number) {
  return formatUsdc(v, Math.abs(v) < 1000 ? 2 : 0);
}

function Figure({ label, value, tone }: { label: string; value: string; tone?: 'gain' | 'loss' }) {
  return (
    <div className="rounded-md border border-border bg-surface p-3">
      <div className="text-[11px] font-medium uppercase tracking-[0.12em] text-subtle">{label}</div>
      <div className={cn('font-mono text-lg tabular-nums', tone === 'gain' ? 'text-gain' : tone === 'loss' ? 'text-loss' : 'text-fg')}>
        {value}
      </div>
    </div>
  );
}

/** The root view until the full shell arrives: starts the store and runs a backtest on request. */
export function App() {
  const running = useDesk((s) => s.running);
  const status = useDesk((s) => s.status);
  const error = useDesk((s) => s.error);
  const result = useDesk((s) => s.result);
  const barCount = useDesk((s) => s.bars.length);
  const sampleStart = useDesk((s) => s.sampleStart);
  const sampleEnd = useDesk((s) => s.sampleEnd);

  useEffect(() => {
    deskStore().getState().init();
  }, []);

  return (
    <main className="mx-auto grid max-w-[1440px] gap-4 p-4 sm:p-6">
      <header className="flex flex-wrap items-end justify-between gap-4">
        <div>
          <p className="text-[11px] uppercase tracking-[0.18em] text-muted">Backtesting Desk</p>
          <h1 className="text-xl font-semibold">Lodrin</h1>
        </div>
        <Button disabled={running} onClick={() => deskStore().getState().run(true)}>
          <Play className="size-4" />
          {running ? 'Rechnet …' : 'Backtest starten'}
        </Button>
      </header>

      <section className="flex flex-wrap items-end justify-between gap-4 rounded-md border border-border bg-surface p-3">
        <div>
          <div className="text-[11px] uppercase tracking-[0.14em] text-subtle">Backtest-Zeitraum</div>
          <div className="font-mono text-sm" data-testid="span">
            {formatSpan(sampleStart, sampleEnd)}
          </div>
          <div className="text-xs text-muted" data-testid="bar-count">
            {count.format(barCount)} Kerzen
          </div>
        </div>
        <div className="min-w-[180px]">
          <div className="text-[11px] uppercase tracking-[0.14em] text-subtle">Zeitraum</div>
          <SampleWindowSelect autoRun />
        </div>
      </section>

      {running && (
        <div className="rounded-md border border-border bg-surface p-3 text-muted" data-testid="status">
          {status ?? 'Backtest läuft …'}
        </div>
      )}
      {error && (
        <div className="rounded-md border border-loss/40 bg-loss/10 p-3 text-loss" data-testid="error">
          {error}
        </div>
      )}
      {result ? (
        <section className="grid grid-cols-2 gap-3 sm:grid-cols-4" data-testid="result">
          <Figure label="Endkapital" value={usdc(result.final)} />
          <Figure label="Total Return" value={formatPct(result.totalReturn)} tone={result.totalReturn >= 0 ? 'gain' : 'loss'} />
          <Figure label="Max Drawdown" value={formatPct(result.maxDd)} tone="loss" />
          <Figure label="Trades / WR" value={`${result.nTrades} · ${(result.winRate * 100).toFixed(1)}%`} />
        </section>
      ) : (
        <div className="rounded-md border border-border bg-surface p-3 text-muted">Marktdaten werden geladen …</div>
      )}
    </main>
  );
}
