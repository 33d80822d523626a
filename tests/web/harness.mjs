// What the browser tests share: the built page served on a loopback port,
// Debian's Chromium started headless through puppeteer-core (no browser is
// downloaded), and questions to the running game (app/web/web_probe.cpp).

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

import { serve } from '../../scripts/web/serve.mjs';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const webDir = path.join(root, 'build/web');
export const outDir = path.join(root, 'build/web-test');

export function chromiumPath() {
  if (process.env.TS_CHROMIUM) return process.env.TS_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome'])
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {}
  throw new Error('no chromium on PATH (scripts/web/install.sh --browser installs it), or set TS_CHROMIUM');
}

let served = null;
export async function server() {
  if (!fs.existsSync(path.join(webDir, 'index.html'))) throw new Error('no build/web: run ./scripts/web.sh first');
  if (!served) served = await serve(webDir, { port: 0, host: '127.0.0.1' });
  return served;
}

// A fresh browser with its own profile (so its IndexedDB starts empty),
// software WebGL 2, and nothing that reaches for the network.
export async function launch({ lang = 'en-US', autoplay = false } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tightspot-chromium-'));
  // The browser's language as its settings page would set it; headless
  // Chromium takes it from the profile (--lang is for the window's text).
  fs.mkdirSync(path.join(profile, 'Default'));
  const langs = [lang, lang.split('-')[0]].join(',');
  fs.writeFileSync(path.join(profile, 'Default', 'Preferences'),
    JSON.stringify({ intl: { accept_languages: langs, selected_languages: langs } }));
  const args = [
    '--headless=new',
    '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-quic',
    '--no-first-run',
    '--no-default-browser-check',
    '--disable-features=Translate,MediaRouter,OptimizationHints',
    '--disable-background-timer-throttling',
    '--disable-renderer-backgrounding',
    `--lang=${lang}`,
    `--user-data-dir=${profile}`,
  ];
  // As on a phone, sound waits for the first touch unless asked otherwise.
  args.push(autoplay ? '--autoplay-policy=no-user-gesture-required' : '--autoplay-policy=user-gesture-required');
  // Chromium refuses to start as root with its sandbox on; users are not root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    args,
    env: { ...process.env, LANGUAGE: lang.replace('-', '_'), LANG: lang.replace('-', '_') + '.UTF-8' },
    protocolTimeout: 120000,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

export const phone = { landscape: { width: 800, height: 360 }, portrait: { width: 720, height: 1280 } };

// Opens the game in a new page; `args` is the game's command line.
export async function open(browser, { width = 1280, height = 720, touch = false, args = '', lang } = {}) {
  const { port } = await server();
  const page = await browser.newPage();
  const log = [];
  const errors = [];
  page.on('console', (m) => {
    log.push(`${m.type()}: ${m.text()}`);
    if (m.type() === 'error') errors.push(m.text());
  });
  page.on('pageerror', (e) => errors.push(`page error: ${e.message}`));
  page.on('requestfailed', (r) => errors.push(`request failed: ${r.url()}`));
  await page.setViewport({ width, height, deviceScaleFactor: 1, isMobile: touch, hasTouch: touch });
  if (lang) await page.setExtraHTTPHeaders({ 'Accept-Language': lang });
  const url = `http://127.0.0.1:${port}/` + (args ? `?args=${encodeURIComponent(args)}` : '');
  const g = new Game(page, url, log, errors);
  await g.load();
  return g;
}

export class Game {
  constructor(page, url, log, errors) {
    Object.assign(this, { page, url, log, errors });
  }

  async load() {
    this.opened = Date.now();
    await this.page.goto(this.url, { waitUntil: 'load' });
    await this.page.waitForFunction(() => window.Module && (Module.tsRunning || Module.tsStopped && Module.tsFirstFrame), {
      timeout: 60000,
    });
    await this.page.waitForFunction(() => Module.tsFirstFrame !== undefined, { timeout: 60000 });
  }

  async reload() {
    await this.page.reload({ waitUntil: 'load' });
    await this.page.waitForFunction(() => window.Module && Module.tsFirstFrame !== undefined, { timeout: 60000 });
  }

  ask(fn, arg) {
    return this.page.evaluate(
      (fn, arg) => JSON.parse(Module.ccall(fn, 'string', arg === undefined ? [] : ['string'], arg === undefined ? [] : [arg])),
      fn,
      arg,
    );
  }
  state() { return this.ask('ts_web_state'); }
  pref(key) { return this.ask('ts_web_pref', key); }
  field(name) { return this.ask('ts_web_field', name); }
  where(name) { return this.ask('ts_web_where', name); }
  save() { return this.page.evaluate(() => ({ syncs: Module.tsSave.syncs, dirty: Module.tsSave.dirty, busy: Module.tsSave.busy })); }

  // Waits, in real time, until `test` (run in node on the game's answers) holds.
  async until(what, test, { timeout = 30000, every = 100 } = {}) {
    const end = Date.now() + timeout;
    let last;
    while (Date.now() < end) {
      last = await test();
      if (last) return last;
      await new Promise((r) => setTimeout(r, every));
    }
    throw new Error(`timed out waiting for ${what}`);
  }

  async scene(index, timeout = 30000) {
    await this.until(`scene ${index}`, async () => (await this.state()).scene === index, { timeout });
  }

  // The centre of an active widget, on the page.
  async centre(name, timeout = 15000) {
    const r = await this.until(`${name} to show`, async () => {
      const w = await this.where(name);
      if (w.error) throw new Error(`${name}: ${w.error}`);
      return w.active && w.width > 0 ? w : null;
    }, { timeout });
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  }

  async tap(name) {
    const c = await this.centre(name);
    await this.page.touchscreen.tap(c.x, c.y);
    return c;
  }

  async click(name) {
    const c = await this.centre(name);
    await this.page.mouse.click(c.x, c.y);
    return c;
  }

  // A finger put down and held (puppeteer's touch handles, one per finger,
  // so a pedal and the steering can be held at once); end() lifts it.
  press(point) {
    return this.page.touchscreen.touchStart(point.x, point.y);
  }

  async screenshot(file) {
    fs.mkdirSync(path.dirname(file), { recursive: true });
    await this.page.screenshot({ path: file });
    return file;
  }
}

// Drives a car along a route with touches on the on-screen pedals and
// steering buttons, as a player's thumbs would: steering towards a point a
// little ahead on the route, gas while slower than `speed`, the brake to
// stop at the last point. Returns the final pose.
// `done` (asked every few steps) ends the drive early, for example when the
// game has taken the car as parked.
export async function driveRoute(game, route, {
  speed = 1.6, lookahead = 3, stopAt = 0.3, car = 'VehicleController', timeout = 60000, done = null,
} = {}) {
  const base = '/Canvas/ControlsBTnPanel/CarControls/MobileBtn/';
  const at = {};
  for (const [k, name] of [['gas', 'GasBtn'], ['brake', 'brake'], ['left', 'LeftBtn'], ['right', 'RightBtn']])
    at[k] = await game.centre(base + name);
  const down = new Map();  // control -> its finger
  const set = async (want) => {
    for (const [k, finger] of [...down]) {
      if (want.includes(k)) continue;
      await finger.end();
      down.delete(k);
    }
    for (const k of want) if (!down.has(k)) down.set(k, await game.press(at[k]));
  };
  const end = route[route.length - 1];
  const start = Date.now();
  let pose;
  let stopping = false;
  const trace = [];
  let steps = 0;
  let finished = false;
  try {
    while (Date.now() - start < timeout) {
      pose = await game.ask('ts_web_pose', car);
      if (pose.error) throw new Error(pose.error);
      if (!trace.length || Date.now() - trace[trace.length - 1].t > 500)
        trace.push({ t: Date.now(), x: +pose.x.toFixed(2), z: +pose.z.toFixed(2), yaw: +pose.yaw.toFixed(1), speed: +pose.speed.toFixed(2) });
      const h = (pose.yaw * Math.PI) / 180;
      const fx = Math.sin(h), fz = Math.cos(h);
      const toEnd = Math.hypot(end[0] - pose.x, end[1] - pose.z);
      // The route point `lookahead` metres on from the nearest point.
      let best = { d: Infinity, i: 0, t: 0 };
      for (let i = 0; i + 1 < route.length; ++i) {
        const [ax, az] = route[i], [bx, bz] = route[i + 1];
        const len2 = (bx - ax) ** 2 + (bz - az) ** 2;
        const t = Math.max(0, Math.min(1, ((pose.x - ax) * (bx - ax) + (pose.z - az) * (bz - az)) / len2));
        const d = Math.hypot(ax + t * (bx - ax) - pose.x, az + t * (bz - az) - pose.z);
        if (d < best.d) best = { d, i, t };
      }
      let left = lookahead, i = best.i, t = best.t, aim = end;
      while (i + 1 < route.length) {
        const [ax, az] = route[i], [bx, bz] = route[i + 1];
        const seg = Math.hypot(bx - ax, bz - az);
        const rest = seg * (1 - t);
        if (rest >= left) {
          const u = t + left / seg;
          aim = [ax + u * (bx - ax), az + u * (bz - az)];
          break;
        }
        left -= rest;
        ++i;
        t = 0;
      }
      const dx = aim[0] - pose.x, dz = aim[1] - pose.z;
      // Positive: the aim is to the right of the heading.
      const side = fz * dx - fx * dz;
      const ahead = fx * dx + fz * dz;
      const angle = Math.atan2(-side, ahead);
      const want = [];
      if (Math.abs(angle) > 0.06 && toEnd > 0.6) want.push(angle < 0 ? 'right' : 'left');
      if (toEnd < stopAt + pose.speed * 0.3) stopping = true;
      if (stopping) {
        if (pose.speed > 0.05) want.push('brake');
      } else if (pose.speed < speed) {
        want.push('gas');
      }
      await set(want);
      if (stopping && pose.speed <= 0.05) break;
      if (done && ++steps % 5 === 0 && (await done())) {
        finished = true;
        break;
      }
      await new Promise((r) => setTimeout(r, 30));
    }
  } finally {
    await set([]);
  }
  // Where it went, twice a second, for a message when it did not park.
  pose.trace = trace.map(({ x, z, yaw, speed }) => `${x},${z} ${yaw}° ${speed}m/s`).join('; ');
  pose.stopped = finished || (stopping && pose.speed <= 0.05);
  return pose;
}
