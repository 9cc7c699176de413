// The timeline: a bar with the run's span and the frame shown; pause and
// resume, a step of one frame or one host second, speeds, "go to" a time
// (ahead: at full speed, then paused; back: the run begins again from
// frame 0 with a fresh plug-in, at full speed to it), and the keys
// (space, ".", "+", "-", "?").  Every request goes through control().
// The controls are off until the page's stream has given the run's state
// (a page the server has no place on the stream for cannot drive it), and
// again while the stream is being taken up anew.  A jump to the last frame
// holds the run there: "replay from the start" goes back to frame 0,
// resume ends the run; a time past the end is refused (the runner says
// where the run ends).
import { hostTimeText, utcText, durationText } from '/app/format.js';

// The speeds "+" and "-" go through; 0 is "as fast as the machine allows".
const LADDER = [1, 2, 5, 10, 30, 60, 120, 300, 600, 1200, 3000, 6000, 0];

export class Timeline {
  // control(action, params) -> Promise of the HTTP status.
  constructor(control) {
    this.control = control;
    this.run = null;
    this.state = null;
    this.frame = -1;
    this.latest = -1;
    this.ended = false;
    this.enabled = false;
    const $ = (id) => document.getElementById(id);
    this.$ = $;
    $('pause').onclick = () => control('pause');
    $('resume').onclick = () => control('resume');
    $('step-frame').onclick = () => this.stepFrames(1);
    $('step-second').onclick = () => control('step', { seconds: '1' });
    for (const b of document.querySelectorAll('#speeds button')) b.onclick = () => control('speed', { value: b.dataset.speed });
    $('speed-form').onsubmit = (e) => {
      e.preventDefault();
      control('speed', { value: $('speed-input').value.trim() });
    };
    $('goto-form').onsubmit = (e) => {
      e.preventDefault();
      const frame = this.frameOfText($('goto-input').value.trim());
      if (frame === null) this.onError?.(`go to: '${$('goto-input').value}' is neither host seconds (1500) nor a UTC time (18:25:00)`);
      else this.go(frame);
    };
    $('help-button').onclick = () => this.toggleHelp();
    $('help-close').onclick = () => this.toggleHelp(false);
    this.bindBar($('bar'));
    document.addEventListener('keydown', (e) => this.key(e));
    const replay = document.createElement('button');
    replay.id = 'replay';
    replay.type = 'button';
    replay.hidden = true;
    replay.title = 'the run again from frame 0';
    replay.textContent = '⟲ replay from the start';
    replay.onclick = () => control('go', { frame: '0' });
    $('controls').append(replay);
    this.setEnabled(false);
  }

  // The run from a hello: its rate, epoch and frame count (null: no end known).
  setRun(run) {
    this.run = run;
    this.latest = -1;
    this.draw();
  }

  lastFrame() {
    if (!this.run) return 0;
    return this.run.frames ? this.run.frames - 1 : Math.max(this.latest, 1);
  }

  timeOf(frame) { return frame / this.run.rate; }
  utcOf(frame) { return this.run.epoch_ms + Math.floor(this.timeOf(frame) * 1000); }

  showFrame(f) {
    this.frame = f.frame;
    this.latest = Math.max(this.latest, f.frame);
    this.draw();
  }

  showState(state) {
    this.state = state;
    const $ = this.$;
    $('replay').hidden = !(state.at_end && state.can_go_back);
    $('pause').hidden = state.paused;
    $('resume').hidden = !state.paused;
    for (const b of document.querySelectorAll('#speeds button')) b.classList.toggle('on', Number(b.dataset.speed) === state.speed);
    this.draw();
  }

  end() {
    this.ended = true;
    this.$('replay').hidden = true;
    this.setEnabled(false);
    this.draw();
  }

  // The controls work once the run's state is known on a live stream: off
  // before the first state, while the stream is not live (waiting for a
  // place among the viewers, stalled, refused) and for good at the end.
  setEnabled(on) {
    this.enabled = on && !this.ended;
    for (const e of document.querySelectorAll('#timeline button, #timeline input')) {
      if (e.id !== 'help-button') e.disabled = !this.enabled;
    }
    this.$('bar').setAttribute('aria-disabled', String(!this.enabled));
  }

  stepFrames(n) { return this.control('step', { frames: String(n) }); }

  // A frame past the end is sent as it is: the runner refuses it and says
  // where the run ends.
  go(frame) {
    const f = Math.max(0, Math.round(frame));
    return this.control('go', { frame: String(f) });
  }

  // "1500" or "1500.25": host seconds; "18:25", "18:25:00.5": UTC on the run's
  // days (the first such instant from the epoch on); a full ISO time.  Null
  // when the text is none of these or the run is not known yet.
  frameOfText(text) {
    if (!this.run || !text) return null;
    let t = null;
    if (/^\d+(\.\d+)?$/.test(text)) t = Number(text);
    else if (/^\d{1,2}:\d{2}(:\d{2}(\.\d+)?)?$/.test(text)) {
      const [h, m, s = '0'] = text.split(':');
      const day = 86400000, epoch = this.run.epoch_ms;
      let at = Math.floor(epoch / day) * day + ((Number(h) * 60 + Number(m)) * 60 + Number(s)) * 1000;
      if (at < epoch) at += day;
      t = (at - epoch) / 1000;
    } else if (/^\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}/.test(text)) {
      const at = Date.parse(/Z|[+-]\d{2}:?\d{2}$/.test(text) ? text : `${text.replace(' ', 'T')}Z`);
      if (Number.isFinite(at)) t = (at - this.run.epoch_ms) / 1000;
    }
    return t === null || !Number.isFinite(t) || t < 0 ? null : Math.round(t * this.run.rate);
  }

  bindBar(bar) {
    const frameAt = (e) => {
      const r = bar.getBoundingClientRect();
      // The bar's last pixel is the last frame.
      const share = e.clientX >= r.right - 1 ? 1 : (e.clientX - r.left) / r.width;
      return Math.round(Math.max(0, Math.min(1, share)) * this.lastFrame());
    };
    bar.addEventListener('pointermove', (e) => {
      if (!this.run) return;
      const hover = this.$('bar-hover');
      const f = frameAt(e);
      hover.hidden = false;
      hover.style.left = `${(100 * f) / this.lastFrame()}%`;
      hover.textContent = `${durationText(this.timeOf(f))} · ${utcText(this.utcOf(f)).slice(11, 19)}`;
    });
    bar.addEventListener('pointerleave', () => { this.$('bar-hover').hidden = true; });
    bar.addEventListener('click', (e) => { if (this.run && this.enabled) this.go(frameAt(e)); });
    bar.addEventListener('keydown', (e) => {
      if (!this.run || !this.enabled) return;
      const big = Math.round(this.run.rate * 60);
      if (e.key === 'ArrowRight') { e.preventDefault(); this.go(Math.min(this.frame + big, this.lastFrame())); }
      if (e.key === 'ArrowLeft') { e.preventDefault(); this.go(this.frame - big); }
      if (e.key === 'Home') { e.preventDefault(); this.go(0); }
    });
  }

  key(e) {
    if (e.target instanceof HTMLInputElement || e.ctrlKey || e.metaKey || e.altKey) return;
    if (e.key === '?') { e.preventDefault(); this.toggleHelp(); return; }
    if (e.key === 'Escape') { this.toggleHelp(false); return; }
    if (!this.enabled || !this.state) return;
    if (e.key === ' ') { e.preventDefault(); this.control(this.state.paused ? 'resume' : 'pause'); }
    else if (e.key === '.') { e.preventDefault(); this.stepFrames(1); }
    else if (e.key === '+' || e.key === '=') { e.preventDefault(); this.control('speed', { value: String(this.nextSpeed(+1)) }); }
    else if (e.key === '-' || e.key === '_') { e.preventDefault(); this.control('speed', { value: String(this.nextSpeed(-1)) }); }
  }

  // The next speed up (+1) or down (-1) the ladder from the present one.
  nextSpeed(direction) {
    const now = this.state.speed;
    const rank = (s) => (s === 0 ? Infinity : s);
    if (direction > 0) return LADDER.find((s) => rank(s) > rank(now)) ?? 0;
    const slower = LADDER.filter((s) => rank(s) < rank(now));
    return slower.length ? slower[slower.length - 1] : LADDER[0];
  }

  toggleHelp(show) {
    const help = this.$('help');
    help.hidden = show === undefined ? !help.hidden : !show;
  }

  draw() {
    const $ = this.$;
    if (!this.run) return;
    const last = this.lastFrame();
    const share = (f) => `${(100 * Math.max(0, Math.min(last, f))) / Math.max(last, 1)}%`;
    $('bar-done').style.width = share(this.frame);
    $('bar-now').style.left = share(this.frame);
    const s = this.state;
    const target = $('bar-target');
    target.hidden = !(s && s.target >= 0);
    if (s && s.target >= 0) target.style.left = share(s.target);
    const bar = $('bar');
    bar.setAttribute('aria-valuemax', String(last));
    bar.setAttribute('aria-valuenow', String(Math.max(this.frame, 0)));
    $('bar-start').textContent = `0 s · ${utcText(this.run.epoch_ms).slice(11, 19)}`;
    $('bar-end').textContent = this.run.frames
      ? `${durationText(this.timeOf(last))} · ${utcText(this.utcOf(last)).slice(11, 19)}`
      : 'live: no end';
    let what = '';
    if (this.ended) what = 'run ended';
    else if (s?.restarting) what = `going back to frame ${s.target}: the run begins again`;
    else if (s?.at_end) what = `at the end of the run: ${s.can_go_back ? 'replay from the start, or ' : ''}resume to end it`;
    else if (s && s.target >= 0) what = `to frame ${s.target} at full speed`;
    else if (s?.paused) what = 'paused';
    else if (s) what = s.speed === 0 ? 'running, max speed' : `running, ${s.speed}×`;
    const at = this.frame >= 0 ? `frame ${this.frame} · ${hostTimeText(String(this.timeOf(this.frame)))}` : 'no frame yet';
    $('bar-state').textContent = `${at} · ${what}`;
    const banner = $('run-banner');
    const text = this.ended ? 'run ended' : s?.restarting ? 'going back…' : s && s.target >= 0 ? 'jumping…' : s?.at_end ? 'at the end' : s?.paused ? 'paused' : '';
    banner.hidden = !text;
    banner.textContent = text;
    banner.className = this.ended ? 'ended' : s && s.target >= 0 ? 'busy' : '';
  }
}
