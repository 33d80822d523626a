// The browser build played in Debian's Chromium, headless, in real time:
// the page loads and shows the splash and the menu as the desktop build
// does, a phone plays classic 1 with touch and keeps its coins across
// reloads, the language follows the browser, the browser's own facts reach
// the game, and classic 10's frame rate is printed beside the desktop's.
//
// Needs build/web (./scripts/web.sh) and build/release (the desktop build).

import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, test } from 'node:test';

import { driveRoute, launch, open, outDir, phone, root, server } from './harness.mjs';

const desktopBin = path.join(root, 'build/release/bin/tightspot');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const menu = {
  accept: '/Canvas/UI/PrivacyDialog/Card/AcceptBtn',
  classic: '/Canvas/UI/MenuPanel/ModeRow/ClassicBtn',
  carSelect: '/Canvas/UI/GaragePanel/CarSelectBtn',
  level: (n) => `/Canvas/UI/FreeParkingLevelSelectionPanel/Page1/Level${n}/Btn`,
};
// Classic 1: round the barrier on its left, back to the middle, into the spot.
const classic1 = [[-14, 0], [-11, 1.8], [-6.5, 1.8], [-4, 0], [0.4, 0]];

after(async () => {
  const s = await server();
  s.server.close();
});

function xvfb(args) {
  return spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1920x1080x24', desktopBin, ...args], {
    encoding: 'utf8',
    timeout: 120000,
  });
}

// scripts/png_diff.py's line: "... pixels over 40: N of M (P %) ...".
function differing(a, b, diff) {
  const out = execFileSync('python3', [path.join(root, 'scripts/png_diff.py'), a, b, '--tolerance', '40', '--out', diff], {
    encoding: 'utf8',
  });
  const m = out.match(/pixels over \d+: (\d+) of (\d+)/);
  if (!m) throw new Error(`png_diff: ${out}`);
  return { share: Number(m[1]) / Number(m[2]), line: out.trim() };
}

test('the page shows the splash, then the menu, with no console error and the desktop layout', async () => {
  assert.ok(fs.existsSync(desktopBin), 'the desktop build (build/release) is needed for the comparison');
  const dir = path.join(outDir, 'compare');
  fs.mkdirSync(dir, { recursive: true });
  const browser = await launch();
  try {
    const g = await open(browser, { width: 1280, height: 720 });
    const shots = [];
    for (const [name, seconds, scene] of [['splash', 1.5, 0], ['menu', 6, 1]]) {
      await g.until(`${seconds} s of play`, async () => (await g.state()).time >= seconds);
      const st = await g.state();
      assert.equal(st.scene, scene, `${name}: scene ${scene} at ${seconds} s`);
      shots.push([name, seconds, await g.screenshot(path.join(dir, `${name}-web.png`))]);
    }
    assert.deepEqual(g.errors, [], 'no console error');
    // The desktop build, same size, same moments, a fresh save each.
    for (const [name, seconds, web] of shots) {
      const data = fs.mkdtempSync(path.join(outDir, 'desktop-'));
      const desk = path.join(dir, `${name}-desktop.png`);
      const r = xvfb(['--window', '1280x720', '--data-dir', data, '--screenshot-after', String(seconds), desk]);
      fs.rmSync(data, { recursive: true, force: true });
      assert.equal(r.status, 0, `desktop screenshot: ${r.stderr}`);
      const d = differing(desk, web, path.join(dir, `${name}-diff.png`));
      console.log(`compare ${name}: ${d.line}`);
      // Antialiasing and the full-screen button differ; a moved or missing
      // widget would be a block of a percent or more.
      assert.ok(d.share < 0.005, `${name}: ${d.line}`);
    }
  } finally {
    await browser.close();
  }
});

// Taps the real buttons from a first start to classic 1 driving.
async function startClassic(g, n) {
  await g.scene(1);
  await g.tap(menu.accept);
  await g.tap(menu.classic);
  await g.tap(menu.carSelect);
  await g.tap(menu.level(n));
  await g.scene(2);
  // The start camera flies in; the pedals show when it has landed.
  await g.centre('/Canvas/ControlsBTnPanel/CarControls/MobileBtn/GasBtn', 30000);
}

async function settledSave(g) {
  // Everything written so far has reached IndexedDB.
  await g.until('the save to reach IndexedDB', async () => {
    const s = await g.save();
    return !s.dirty && !s.busy;
  });
  return g.save();
}

for (const [shape, size] of Object.entries(phone)) {
  test(`a phone (${size.width}x${size.height}, touch) parks classic 1, and reloads keep coins and progress`, async () => {
    const browser = await launch();
    try {
      const g = await open(browser, { ...size, touch: true });
      const coins = await g.pref('HighScoreDB');
      await startClassic(g, 1);
      await g.screenshot(path.join(outDir, `phone-${shape}-driving.png`));
      const parked = async () => (await g.where('/Canvas/LevelCompletePanel')).active;
      const end = await driveRoute(g, classic1, { done: parked });
      await g.screenshot(path.join(outDir, `phone-${shape}-stopped.png`));
      assert.ok(end.stopped, `the car stops at the spot: ${end.trace}`);
      await g.until('the level complete panel', parked, {
        timeout: 15000,
      }).catch((e) => { throw new Error(`${e.message}; the drive: ${end.trace}`); });
      await g.screenshot(path.join(outDir, `phone-${shape}-parked.png`));
      const paid = await g.pref('HighScoreDB');
      assert.ok(paid > coins, `coins paid: ${coins} -> ${paid} (stopped at x ${end.x.toFixed(2)} z ${end.z.toFixed(2)})`);
      assert.equal(await g.pref('classicmodelevel'), 2, 'level 2 is open');

      // A reload in the middle of the next level: what was synced stays.
      await g.tap('/Canvas/LevelCompletePanel/Card/nextLevelBtn');
      await g.centre('/Canvas/ControlsBTnPanel/CarControls/MobileBtn/GasBtn', 30000);
      const synced = await settledSave(g);
      assert.ok(synced.syncs > 0);
      await g.press(await g.centre('/Canvas/ControlsBTnPanel/CarControls/MobileBtn/GasBtn'));
      await sleep(500);
      await g.reload();
      await g.scene(0);
      assert.equal(await g.pref('HighScoreDB'), paid, 'coins after a reload mid-play');
      assert.equal(await g.pref('classicmodelevel'), 2, 'progress after a reload mid-play');
      assert.deepEqual(g.errors, [], 'no console error');
    } finally {
      await browser.close();
    }
  });
}

test('the language follows the browser on a first start', async () => {
  for (const [lang, set, classic] of [['fr-FR', 4, 'Mode classique'], ['ja-JP', 6, 'クラシック']]) {
    const browser = await launch({ lang });
    try {
      const g = await open(browser, { width: 1280, height: 720, lang });
      await g.scene(1);
      await g.tap(menu.accept);
      await g.until(`${lang}: the menu`, async () => (await g.where(menu.classic)).active);
      await sleep(300);
      await g.screenshot(path.join(outDir, `menu-${lang}.png`));
      assert.equal(await g.pref('LanguageSet'), set, lang);
      const title = await g.field(`${menu.classic}/Title->Text.text`);
      assert.equal(title.value, classic, `${lang}: ${JSON.stringify(title)}`);
      assert.deepEqual(g.errors, []);
    } finally {
      await browser.close();
    }
  }
});

test('the browser reaches the game: back button, hidden page, sound at the first touch', async () => {
  const browser = await launch();
  try {
    const g = await open(browser, { ...phone.landscape, touch: true });
    const audio = () => g.page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state);
    // A phone's browser holds sound back until the player touches the page;
    // headless Chromium does not, so the test holds it back as they do.
    await g.page.evaluate(() => Module.SDL2.audioContext.suspend());
    assert.equal(await audio(), 'suspended');
    await startClassic(g, 1);
    assert.equal(await audio(), 'running', 'the first touch let the sound out');

    // The back button opens the pause panel, as a phone's back key does.
    assert.equal((await g.where('/Canvas/PausePanel')).active, false);
    await g.page.evaluate(() => history.back());
    await g.until('the pause panel', async () => (await g.where('/Canvas/PausePanel')).active, { timeout: 5000 });
    assert.equal(await g.page.evaluate(() => location.search), '', 'the page stays');

    // The page going hidden pauses the game and saves; coming back resumes.
    const hide = (hidden) =>
      g.page.evaluate((hidden) => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
        document.dispatchEvent(new Event('visibilitychange'));
      }, hidden);
    await hide(true);
    assert.equal((await g.state()).paused, true);
    await hide(false);
    assert.equal((await g.state()).paused, false);
    assert.deepEqual(g.errors, []);
  } finally {
    await browser.close();
  }
});

test('the page goes full screen on request', async () => {
  const browser = await launch();
  try {
    const g = await open(browser, { width: 800, height: 360 });
    assert.equal((await g.state()).scene, 0);
    await g.page.waitForSelector('#fullscreen', { visible: true, timeout: 5000 });
    await g.page.click('#fullscreen');
    await g.page.waitForFunction(() => document.fullscreenElement === document.documentElement, { timeout: 5000 });
    await g.page.waitForSelector('#fullscreen', { hidden: true, timeout: 5000 });
    assert.deepEqual(g.errors, []);
  } finally {
    await browser.close();
  }
});

test('a damaged save is moved aside and the game starts afresh, as on the desktop', async () => {
  const browser = await launch();
  try {
    const g = await open(browser, { width: 800, height: 360 });
    await g.scene(1);
    await g.click(menu.accept);
    await g.until('the menu', async () => !(await g.where('/Canvas/UI/PrivacyDialog')).active);
    await settledSave(g);
    // Garbage where the store was, kept on IndexedDB.
    await g.page.evaluate(() => {
      Module._ts_web_visibility(1);  // the game stops writing
      FS.writeFile('/save/prefs.sqlite', 'this is not a saved game '.repeat(100));
      ['-wal', '-shm'].forEach((s) => { try { FS.unlink('/save/prefs.sqlite' + s); } catch (e) {} });
      return new Promise((resolve, reject) => FS.syncfs(false, (err) => (err ? reject(err) : resolve())));
    });
    g.log.length = 0;
    await g.reload();
    await g.scene(0);
    const files = await g.page.evaluate(() => FS.readdir('/save'));
    const moved = files.filter((f) => f.startsWith('prefs.sqlite') && !/^prefs\.sqlite(-wal|-shm|-journal)?$/.test(f));
    assert.equal(moved.length, 1, `the damaged file kept beside the new store: ${files}`);
    assert.ok(g.log.some((l) => /damaged/.test(l)), `the player hears of it: ${g.log.join('\n')}`);
    await g.scene(1);
    await sleep(500);
    assert.equal((await g.where('/Canvas/UI/PrivacyDialog')).active, true, 'a fresh save asks for the privacy policy again');
  } finally {
    await browser.close();
  }
});

test('download size, first frame and classic 10 frame rate (benchmark figures)', async () => {
  const s = await server();
  s.sent.clear();
  const browser = await launch();
  try {
    const opened = Date.now();
    const g = await open(browser, { width: 1280, height: 720, args: '--mode classic --level 10' });
    const first = await g.page.evaluate(() => Module.tsFirstFrame);
    const bytes = [...s.sent.values()].reduce((a, b) => a + b, 0);
    console.log(`benchmark: first download ${(bytes / 1048576).toFixed(2)} MB (gzipped), first frame ${first.toFixed(0)} ms after the page opened (${Date.now() - opened} ms to a running game here)`);
    assert.ok(bytes <= 25 * 1048576, `the first download is ${bytes} bytes`);
    // The start camera flies in, then ten seconds are counted.
    await g.until('the level', async () => (await g.state()).scene === 2 && (await g.state()).time > 8, { timeout: 60000 });
    const sample = async () => ({ ...(await g.state()), now: await g.page.evaluate(() => performance.now()) });
    const a = await sample();
    await sleep(10000);
    const b = await sample();
    const seconds = (b.now - a.now) / 1000;
    const webFps = (b.frames - a.frames) / seconds;
    assert.ok(b.frames > a.frames, 'frames ran');
    // The desktop build on Mesa's software renderer, the same level and size.
    const data = fs.mkdtempSync(path.join(outDir, 'desktop-'));
    const r = xvfb(['--window', '1280x720', '--no-vsync', '--data-dir', data, '--mode', 'classic', '--level', '10',
      '--screenshot-after', '18', path.join(data, 'end.png')]);
    fs.rmSync(data, { recursive: true, force: true });
    const desk = (r.stderr.match(/frame time: (.*)/) || [])[1] || `no figure (${r.stderr.trim()})`;
    // Frames the page showed (the browser paces them, at most its display
    // rate) over wall time.
    console.log(`benchmark: classic 10 at 1280x720, browser (headless Chromium, SwiftShader WebGL 2): ${webFps.toFixed(1)} fps over ${seconds.toFixed(1)} s; the game's own count: ${b.frame_times}`);
    console.log(`benchmark: classic 10 at 1280x720, desktop (Xvfb, Mesa llvmpipe): ${desk}`);
  } finally {
    await browser.close();
  }
});
