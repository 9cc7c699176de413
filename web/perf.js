// The page's own pace, shown small in a corner: animation frames drawn per
// second, and the delay from a frame's arrival from the run to the
// animation frame that put it on the screen (the run's publishing adds at
// most a sixtieth of a second before the arrival).
export class PagePace {
  constructor(element) {
    this.element = element;
    this.windowStart = performance.now();
    this.frames = 0;
    this.delays = [];
    this.fps = null;
    this.delay = null;
  }

  // Called once per animation frame; shownArrival: when the frame drawn in
  // it arrived (performance.now() milliseconds), or null when none was new.
  tick(shownArrival) {
    const now = performance.now();
    this.frames += 1;
    if (shownArrival !== null && Number.isFinite(shownArrival)) this.delays.push(now - shownArrival);
    if (now - this.windowStart >= 1000) {
      this.fps = (1000 * this.frames) / (now - this.windowStart);
      this.delays.sort((a, b) => a - b);
      this.delay = this.delays.length ? this.delays[Math.floor(this.delays.length / 2)] : null;
      this.windowStart = now;
      this.frames = 0;
      this.delays = [];
      this.element.textContent = `${this.fps.toFixed(0)} fps · delay ${this.delay === null ? '—' : `${this.delay.toFixed(0)} ms`}`;
    }
  }
}
