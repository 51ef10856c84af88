// Who holds the bars the engine worker keeps for the desk. Every run (and every update that runs)
// asks for its bars under an owner of its own. The shown run's owner keeps its bars for the panels
// that read them later (analysis, price chart, searches on the shown run); a run that is not shown
// when it ends, and the run a newer one replaced on screen, release theirs. A request on released
// bars fails in the engine, so nothing reads another run's bars by mistake.

export class BarOwners {
  private taken = 0;
  private shown: string | null = null;

  /** `release` tells the engine to drop an owner's bars; it must not throw. */
  constructor(private readonly release: (owner: string) => void) {}

  /** A fresh owner for one run. */
  take(): string {
    return `lauf-${++this.taken}`;
  }

  /** The owner's bars are now the shown ones; the previously shown bars are released. */
  show(owner: string): void {
    if (this.shown !== null && this.shown !== owner) this.release(this.shown);
    this.shown = owner;
  }

  /** The owner's run has ended; its bars go unless they are the shown ones. */
  end(owner: string): void {
    if (owner !== this.shown) this.release(owner);
  }
}

/** Owners whose release goes to the engine, never failing the caller. */
export function engineBarOwners(engine: { releaseBars(owner: string): Promise<number> }): BarOwners {
  return new BarOwners((owner) => void engine.releaseBars(owner).catch(() => {}));
}
