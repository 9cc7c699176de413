// The page's own pace, shown small under the scene: pictures drawn in the
// last second (none while nothing changes, as when a run is paused and
// left alone), and the delay from a frame's arrival from the run to the
// picture that put it on the screen (the run's publishing adds at most a
// sixtieth of a second before the arrival).
export class PagePace {
  constructor(element) {
    this.element = element;
    this.frames = 0;
    this.delays = [];
    this.fps = null;
    this.delay = null;
    this.reports = 0; // seconds reported
    setInterval(() => this.show(), 1000);
  }

  // Called once per picture drawn; shownArrival: when the frame drawn in
  // it arrived (performance.now() milliseconds), or null when none was new.
  tick(shownArrival) {
    this.frames += 1;
    if (shownArrival !== null && Number.isFinite(shownArrival)) this.delays.push(performance.now() - shownArrival);
  }

  // Once a second: the count of the second gone, and its median delay.
  show() {
    this.fps = this.frames;
    this.delays.sort((a, b) => a - b);
    this.delay = this.delays.length ? this.delays[Math.floor(this.delays.length / 2)] : null;
    this.frames = 0;
    this.delays = [];
    this.reports += 1;
    const text = `${this.fps} fps · delay ${this.delay === null ? '—' : `${this.delay.toFixed(0)} ms`}`;
    if (this.element.textContent !== text) this.element.textContent = text;
  }
}
