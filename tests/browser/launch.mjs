// Shared by the browser tests and the screenshot tool: starting tavri-run
// --view on a free loopback port and a headless Chromium.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export const RUNNER = process.env.TAVRI_RUN ?? path.resolve(import.meta.dirname, '../../build/tavri-run');
export const CHROMIUM = process.env.CHROMIUM ?? '/usr/bin/chromium';

// Starts the runner with args (plus --view --port 0); resolves once it has
// printed the URL it serves.
export function startRunner(args, { timeoutMs = 30000 } = {}) {
  const child = spawn(RUNNER, ['--view', '--port', '0', '--bind', '127.0.0.1', ...args], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stdout = '', stderr = '';
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  child.stderr.on('data', (d) => { stderr += d; });
  const url = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no URL printed; stderr: ${stderr}`)), timeoutMs);
    child.stdout.on('data', (d) => {
      stdout += d;
      const m = stdout.match(/viewer at (http:\/\/\S+\/\?token=[0-9a-f]+)/);
      if (m) { clearTimeout(timer); resolve(m[1]); }
    });
    exited.then(({ code }) => { clearTimeout(timer); reject(new Error(`runner exited (${code}) before serving: ${stderr}`)); });
  });
  return { child, url, exited, output: () => ({ stdout, stderr }) };
}

export async function launchBrowser() {
  const userDataDir = mkdtempSync(path.join(tmpdir(), 'tavri-view-chromium-'));
  const args = [
    '--headless=new', '--use-gl=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
    '--disable-quic', '--disable-dev-shm-usage', `--user-data-dir=${userDataDir}`, '--window-size=1500,900',
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: CHROMIUM, args, headless: true, defaultViewport: { width: 1500, height: 900 } });
  const close = async () => { await browser.close(); rmSync(userDataDir, { recursive: true, force: true }); };
  return { browser, close };
}

// Opens the page and collects console errors and failed requests.
export async function openPage(browser, url) {
  const page = await browser.newPage();
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()}`); });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('requestfailed', (r) => { if (!r.url().endsWith('/events')) problems.push(`request failed: ${r.url()}`); });
  // A loaded machine may take long to compile three.js and the page.
  await page.goto(url, { waitUntil: 'load', timeout: 120000 });
  return { page, problems };
}
