// A slider whose value the native side must confirm, with at most one
// request on its way: values that arrive meanwhile replace one another and
// only the newest is sent next, so a quick drag never queues a backlog.

export interface SliderSenderOptions {
  /** The value the native side holds before anything was sent. */
  initial: number;
  /** Sends one value; resolves with the value the native side applied. */
  send(value: number): Promise<unknown>;
  /** Puts a value on the slider and its output. */
  show(value: number): void;
  /** Reports a refused value; the caller makes the status text. */
  failed(error: unknown): void;
}

export class SliderSender {
  private m_confirmed: number;
  private m_pending: number | null = null;
  private m_busy = false;
  private m_touched = false;

  constructor(private readonly m_options: SliderSenderOptions) {
    this.m_confirmed = m_options.initial;
  }

  get confirmed(): number {
    return this.m_confirmed;
  }

  get touched(): boolean {
    return this.m_touched;
  }

  /** One input event of the slider, with the value already divided by 100. */
  input(value: number): void {
    this.m_touched = true;
    this.m_pending = value;
    void this.run();
  }

  /**
   * Takes a saved value as the confirmed one, unless the user moved the
   * slider first or a request is on its way: the user's choice wins.
   */
  adopt_saved(value: number): boolean {
    if (this.m_touched || this.m_busy || this.m_pending !== null) {
      return false;
    }
    this.m_confirmed = value;
    this.m_options.show(value);
    return true;
  }

  private async run(): Promise<void> {
    if (this.m_busy) {
      return;
    }
    this.m_busy = true;
    try {
      while (this.m_pending !== null) {
        const value = this.m_pending;
        this.m_pending = null;
        try {
          const reply = await this.m_options.send(value);
          this.m_confirmed = typeof reply === "number" && Number.isFinite(reply) ? reply : value;
          if (this.m_pending === null) {
            this.m_options.show(this.m_confirmed);
          }
        } catch (error) {
          if (this.m_pending === null) {
            this.m_options.show(this.m_confirmed);
          }
          this.m_options.failed(error);
        }
      }
    } finally {
      this.m_busy = false;
    }
  }
}

/** "35%" for 0.35: what the outputs show. */
export function percent_text(value: number): string {
  return `${Math.round(value * 100)}%`;
}
