// The five-second countdown after which shown edits are accepted on their own. It
// runs only while an edit is pending, auto-accept is on and the document is the
// active surface; it starts again only when the set of shown edits changes (a new
// batch), never for the same edits after the writer stopped it by typing, pointing
// at an edit or opening the list.

export const AUTO_ACCEPT_DELAY_MS = 5000;
export const COUNTDOWN_TICK_MS = 100;

export interface CountdownInput {
  /** Ids of every shown edit, pending or stale, in order. */
  shownIds: readonly string[];
  hasPending: boolean;
  autoAccept: boolean;
  /** The document is the active surface. */
  surfaceActive: boolean;
}

export class AutoAcceptCountdown {
  private remaining: number | null = null;
  private rememberedKey: string | null = null;
  private timer: ReturnType<typeof setInterval> | null = null;

  constructor(
    private readonly acceptAll: () => void,
    private readonly onChange: (remainingMs: number | null) => void,
  ) {}

  get remainingMs(): number | null {
    return this.remaining;
  }

  /** Follows the shown edits and the conditions; call after every transaction and preference change. */
  sync(input: CountdownInput): void {
    if (!(input.hasPending && input.autoAccept && input.surfaceActive)) {
      this.rememberedKey = null;
      this.set(null);
      return;
    }
    const key = input.shownIds.join("|");
    if (key !== this.rememberedKey) {
      this.rememberedKey = key;
      this.set(AUTO_ACCEPT_DELAY_MS);
    }
  }

  /** The writer typed, pointed at an edit or opened the list: the same edits are not counted down again. */
  cancel(): void {
    this.set(null);
  }

  /**
   * The pause/resume button. Answers "restarted" when it started the countdown anew;
   * "toggle" when the caller must switch auto-accept (off while counting, on while off).
   */
  pauseOrResume(input: Pick<CountdownInput, "autoAccept" | "surfaceActive" | "hasPending">): "restarted" | "toggle" {
    if (input.autoAccept && this.remaining === null && input.surfaceActive && input.hasPending) {
      this.set(AUTO_ACCEPT_DELAY_MS);
      return "restarted";
    }
    return "toggle";
  }

  dispose(): void {
    this.stopTimer();
    this.remaining = null;
  }

  private set(remaining: number | null): void {
    if (remaining === this.remaining) return;
    this.remaining = remaining;
    if (remaining === null) this.stopTimer();
    else if (!this.timer) this.timer = setInterval(() => this.tick(), COUNTDOWN_TICK_MS);
    this.onChange(remaining);
  }

  private tick(): void {
    if (this.remaining === null) return;
    const next = this.remaining - COUNTDOWN_TICK_MS;
    if (next > 0) {
      this.remaining = next;
      this.onChange(next);
      return;
    }
    this.set(null);
    this.acceptAll();
  }

  private stopTimer(): void {
    if (this.timer) clearInterval(this.timer);
    this.timer = null;
  }
}
