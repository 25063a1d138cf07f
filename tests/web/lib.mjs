// What the browser tests share: Debian's chromium driven by playwright-core, the page
// served by a small static server (or opened from disk), and readers of what it shows.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { basename, dirname, extname, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

export const pagePath = resolve(process.env.TAVO_PAGE || 'build-web/tavo.html');

function findChromium() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no chromium on PATH (scripts/install-deps.sh web installs it)');
}
const executablePath = process.env.CHROMIUM || findChromium();

const flags = [
  '--headless',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  // Timers of a page that is not in front must not slow down while two pages play.
  '--disable-background-timer-throttling',
  '--disable-renderer-backgrounding',
  '--disable-backgrounding-occluded-windows',
];
if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');

// A browser on a fresh profile of its own; the profile lasts until close(). With touch, a
// phone's: a touch screen, a mobile viewport; timezoneId and locale: the player's zone and
// language.
export async function launch({ width = 960, height = 756, touch = false, timezoneId, locale } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'tavo-web-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath,
    headless: true,
    args: flags,
    viewport: { width, height },
    acceptDownloads: true,
    hasTouch: touch,
    isMobile: touch,
    timezoneId,
    locale,
  });
  const close = async () => {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  };
  return { context, close, profile };
}

// Serves a folder (by default the page's) over HTTP on a free local port, each file with
// its type.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.png': 'image/png',
                '.webmanifest': 'application/manifest+json', '.DOC': 'text/plain' };
export async function serve(root = dirname(pagePath)) {
  const server = createServer((req, res) => {
    try {
      const path = join(root, decodeURIComponent(basename(new URL(req.url, 'http://x').pathname)) || 'index.html');
      const body = readFileSync(path);
      res.writeHead(200, { 'Content-Type': types[extname(path)] || 'application/octet-stream' });
      res.end(body);
    } catch {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise(r => server.listen(0, '127.0.0.1', r));
  const url = `http://127.0.0.1:${server.address().port}/${basename(pagePath)}`;
  const close = () => new Promise(r => {
    server.close(r);
    server.closeAllConnections();
  });
  return { url, close };
}

export const fileUrl = () => pathToFileURL(pagePath).href;

// Opens the page (query: the game switches, as "?/V&/M5") and waits until the program runs.
export async function open(context, url, query = '') {
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', e => page.errors.push(e.message));
  page.on('console', m => {
    if (m.type() === 'error') page.errors.push(m.text());
  });
  await page.goto(url + query);
  await page.waitForFunction(() => window.Module && Module.page && Module.calledRun);
  return page;
}

// The colour the page shows at picture pixel (x, y), as RRGGBB: read from the canvas the
// player sees, at the middle of that pixel's enlargement.
export async function pixel(page, x, y) {
  return page.evaluate(([x, y]) => {
    const c = document.getElementById('screen');
    const p = Module.page.picture;
    const kx = c.width / p.width, ky = c.height / p.height;
    const d = c.getContext('2d').getImageData(Math.floor((x + 0.5) * kx), Math.floor((y + 0.5) * ky), 1, 1).data;
    return [d[0], d[1], d[2]].map(v => v.toString(16).padStart(2, '0')).join('').toUpperCase();
  }, [x, y]);
}

export async function waitFor(what, test, timeout = 10000, step = 50) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    last = await test();
    if (last === true) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what} (last: ${JSON.stringify(last)})`);
    await new Promise(r => setTimeout(r, step));
  }
}

export async function waitPixel(page, x, y, colour, timeout) {
  await waitFor(`pixel ${x},${y} = ${colour}`, async () => {
    const got = await pixel(page, x, y);
    return got === colour || got;
  }, timeout);
}

export async function pictureSize(page) {
  return page.evaluate(() => [Module.page.picture.width, Module.page.picture.height]);
}

// A digest of a part of the picture as the page holds it, for comparing two moments.
export async function picture(page, x = 0, y = 0, w = 0, h = 0) {
  return page.evaluate(([x, y, w, h]) => {
    const p = Module.page.picture;
    const d = p.getContext('2d').getImageData(x, y, w || p.width, h || p.height).data;
    let a = 0x811c9dc5, b = 0;
    for (let i = 0; i < d.length; i++) {
      a = Math.imul(a ^ d[i], 16777619) >>> 0;
      b = (b + d[i] * (i % 65521 + 1)) % 4294967291;
    }
    return `${w || p.width}x${h || p.height}:${a.toString(16)}:${b.toString(16)}`;
  }, [x, y, w, h]);
}

// Presses keys one after another, as a player does.
export async function keys(page, ...names) {
  for (const k of names) {
    await page.keyboard.press(k);
    await page.waitForTimeout(30);
  }
}

// The game's grey and the red of a highlight.
export const grey = '797979', red = 'A21414';

// From the title to the menu, PLAY highlighted.
export async function menu(page) {
  await waitPixel(page, 18, 12, '007900');  // the title board
  await keys(page, 'x');
  await waitPixel(page, 10, 10, red);
}

// On the menu: board 0002, EXPERT, FAST (its fire dies within seconds), then PLAY; M is
// pressed until the fire is out and the name prompt comes.
export async function playToName(page) {
  await keys(page, 'b', '0', '0', '0', '2', 'Enter', 's', 's', 'l', 'l', 'p');
  await waitFor('the name prompt', async () => {
    if (await pixel(page, 100, 100) === '000000' && await pixel(page, 20, 100) === grey) return true;
    await keys(page, 'm');
    return false;
  }, 30000, 400);
}

// Types the name of a new high score; the table comes.
export async function nameAndTable(page, ...name) {
  await keys(page, ...name, 'Enter');
  await waitPixel(page, 20, 100, '000000');  // the table
}

// Forgets the runs that closed pages of url's origin kept (the next page brings one back,
// docs/web.md), for a test whose next page is to start afresh.
export async function forgetRuns(context, url) {
  const page = await context.newPage();
  await page.goto(new URL('TAVO!.DOC', url).href);  // the origin, without the game
  await page.evaluate(() => new Promise((resolve, reject) => {
    const request = indexedDB.open('tavo', 1);
    request.onupgradeneeded = () => request.result.createObjectStore('files');
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const t = request.result.transaction('files', 'readwrite');
      const files = t.objectStore('files');
      const keys = files.getAllKeys();
      keys.onsuccess = () => keys.result.filter(k => k.startsWith('RUN-')).forEach(k => files.delete(k));
      t.oncomplete = resolve;
      t.onerror = () => reject(t.error);
    };
  }));
  await page.close();
}

// Waits until the program on the page has ended with status.
export async function ended(page, status, timeout) {
  await waitFor(`the end with status ${status}`, async () => {
    const got = await page.evaluate(() => Module.page.status);
    return got === status || got;
  }, timeout);
}

// The run's recording, saved by the page's button as file: its offered name and its text.
export async function savedRecording(page, file) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#recording')]);
  await download.saveAs(file);
  return { name: download.suggestedFilename(), text: readFileSync(file, 'latin1') };
}

// A stored file of the page's origin, from its IndexedDB (null when none is stored).
export async function storedFile(page, name) {
  return page.evaluate(name => new Promise((resolve, reject) => {
    const request = indexedDB.open('tavo', 1);
    request.onupgradeneeded = () => request.result.createObjectStore('files');
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const get = request.result.transaction('files').objectStore('files').get(name);
      get.onsuccess = () => resolve(get.result ? Array.from(get.result) : null);
      get.onerror = () => reject(get.error);
    };
  }), name);
}

// The entries of one table of a score file: names (trailing spaces kept), scores, boards.
export function table(bytes, level, speed) {
  const out = [];
  for (let rank = 0; rank < 9; rank++) {
    const at = ((level * 3 + speed) * 9 + rank) * 21;
    const b = Buffer.from(bytes.slice(at, at + 21));
    out.push({ name: b.toString('latin1', 0, 10), score: b.readInt32LE(11), blocks: b.readInt16LE(15), seconds: b.readInt16LE(17), board: b.readInt16LE(19) });
  }
  return out;
}

// The CPU time in seconds of every process whose command line names the profile.
function processSeconds(profile) {
  const hz = 100;  // USER_HZ of /proc/PID/stat
  let ticks = 0;
  for (const pid of readdirSync('/proc').filter(d => /^\d+$/.test(d))) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, 'latin1').includes(profile)) continue;
      const fields = readFileSync(`/proc/${pid}/stat`, 'latin1').split(') ')[1].split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);  // utime, stime
    } catch {
      // the process is gone
    }
  }
  return ticks / hz;
}

// The CPU the page costs over the next seconds, in percent of a core: as Chromium counts
// it (the page's main-thread task time, the DevTools protocol's TaskDuration) and as the
// system counts it (the CPU time of all the browser's processes).
export async function cpuShare(page, profile, seconds) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const task = async () => (await cdp.send('Performance.getMetrics')).metrics.find(m => m.name === 'TaskDuration').value;
  const t0 = await task(), p0 = processSeconds(profile), w0 = Date.now();
  await page.waitForTimeout(seconds * 1000);
  const t1 = await task(), p1 = processSeconds(profile), w1 = Date.now();
  const wall = (w1 - w0) / 1000;
  await cdp.detach();
  return { task: 100 * (t1 - t0) / wall, processes: 100 * (p1 - p0) / wall, wall };
}
