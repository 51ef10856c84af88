export function App() {
  return (
    <main className="mx-auto max-w-[1440px] p-4">
      <p className="text-[11px] uppercase tracking-[0.18em] text-muted">Backtesting Desk</p>
      <h1 className="text-xl font-semibold">Lodrin</h1>
    </main>
  );
}
