// Which rules the writer accepted, reported to the server in batches: at most 10
// batches of 100 a minute, the newest 1,000 kept while waiting, and what is left sent
// with keep-alive requests when the page goes away. One queue serves every editor of
// the page.

export const QUEUE_CAP = 1000;
export const BATCH_SIZE = 100;
export const BATCHES_PER_WINDOW = 10;
export const WINDOW_MS = 60_000;
export const FLUSH_DELAY_MS = 6000;

export interface FixAppliedDeps {
  now(): number;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
  post(rules: string[]): Promise<void>;
  /** Sends on a page that is going away; must not wait for an answer. */
  sendOnExit(rules: string[]): void;
  /** Registers the page-exit handlers once; the handler takes what the window allows. */
  onPageExit(handler: () => void): void;
}

export class FixAppliedQueue {
  private rules: string[] = [];
  private sends: number[] = [];
  private timer: unknown = null;
  private exitRegistered = false;

  constructor(private readonly deps: FixAppliedDeps) {}

  get queued(): number {
    return this.rules.length;
  }

  add(rules: ReadonlyArray<string | null | undefined>): void {
    for (const rule of rules) this.rules.push(rule ?? "");
    if (this.rules.length > QUEUE_CAP) this.rules.splice(0, this.rules.length - QUEUE_CAP);
    if (!this.exitRegistered) {
      this.exitRegistered = true;
      this.deps.onPageExit(() => this.flushOnExit());
    }
    this.schedule();
  }

  private freeSlots(): number {
    const now = this.deps.now();
    this.sends = this.sends.filter((at) => now - at < WINDOW_MS);
    return BATCHES_PER_WINDOW - this.sends.length;
  }

  private schedule(): void {
    if (this.timer !== null || this.rules.length === 0) return;
    const wait = this.freeSlots() > 0 ? FLUSH_DELAY_MS : Math.max(FLUSH_DELAY_MS, this.sends[0]! + WINDOW_MS - this.deps.now());
    this.timer = this.deps.setTimer(() => {
      this.timer = null;
      void this.flush();
    }, wait);
  }

  private takeBatches(): string[][] {
    const batches: string[][] = [];
    while (this.rules.length > 0 && this.freeSlots() > 0) {
      batches.push(this.rules.splice(0, BATCH_SIZE));
      this.sends.push(this.deps.now());
    }
    return batches;
  }

  async flush(): Promise<void> {
    const batches = this.takeBatches();
    this.schedule();
    try {
      for (const batch of batches) await this.deps.post(batch);
    } catch {
      // The rest of this flush is dropped: the report is a statistic, not the writer's work.
    }
  }

  private flushOnExit(): void {
    if (this.timer !== null) {
      this.deps.clearTimer(this.timer);
      this.timer = null;
    }
    for (const batch of this.takeBatches()) this.deps.sendOnExit(batch);
  }
}
