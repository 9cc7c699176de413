// "now": a run whose span covers the present (its epoch before the present
// and its last frame after it) is taken to the present and played at real
// time: a jump to the frame whose plug-in clock (epoch + host time) reads a
// little ahead of the present, then, once the present has caught up with
// that frame, resumed at 1×.  Hidden for a run that does not cover the
// present (or whose end is not known: live telemetry already runs at the
// present).

const LEAD_MS = 3000; // ahead of the present, for the jump to land in time
const TRIES = 3; // a jump that lands late is tried again, with twice the lead

export class NowControl {
  // control(action, params) -> status; timeline: the run and its frames;
  // clock() -> the present, Unix ms (Date.now, or a test's).
  constructor(control, timeline, clock = () => Date.now()) {
    this.control = control;
    this.timeline = timeline;
    this.clock = clock;
    this.button = document.getElementById('now');
    this.state = null;
    this.waiters = [];
    this.button.addEventListener('click', () => this.go());
  }

  // The frame whose plug-in clock reads utc, or null outside the run.
  frameAt(utc) {
    const run = this.timeline.run;
    if (!run || !run.frames) return null;
    const frame = Math.ceil(((utc - run.epoch_ms) / 1000) * run.rate);
    return frame >= 0 && frame <= run.frames - 1 ? frame : null;
  }

  // Shown only while the run covers the present.
  refresh() {
    const covers = this.frameAt(this.clock()) !== null;
    this.button.hidden = !covers;
    this.status = covers ? 'covers' : 'outside';
  }

  showState(state) {
    this.state = state;
    for (const w of this.waiters.splice(0)) w();
  }

  // Resolves once a state satisfies test.
  until(test) {
    return new Promise((resolve) => {
      const check = () => (test(this.state) ? resolve() : this.waiters.push(check));
      check();
    });
  }

  async go() {
    let lead = LEAD_MS;
    for (let k = 0; k < TRIES; ++k) {
      const frame = this.frameAt(this.clock() + lead);
      if (frame === null) { this.status = 'outside'; return; }
      this.target = frame;
      if (await this.control('go', { frame: String(frame) }) !== 200) return;
      await this.until((s) => s && s.paused && s.target === -1 && !s.restarting && s.frame === frame);
      const utc = this.timeline.utcOf(frame);
      if (this.clock() <= utc) {
        // The present comes to the frame: then on at real time.
        await this.control('speed', { value: '1' });
        await new Promise((resolve) => {
          const wait = () => (this.clock() >= utc ? resolve() : setTimeout(wait, Math.min(50, Math.max(1, utc - this.clock()))));
          wait();
        });
        await this.control('resume');
        this.status = 'at the present';
        return;
      }
      lead *= 2;
    }
    this.status = 'late';
  }
}
