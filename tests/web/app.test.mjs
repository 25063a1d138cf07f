// The page as an app: installable, played with no network, updated only when the player
// takes the new version between games.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ended, keys, launch, menu, nameAndTable, open, pagePath, picture, playToName, savedRecording, serve, storedFile,
         waitFor, waitPixel } from './lib.mjs';

const folder = dirname(pagePath);
// The files of the folder, as its service worker lists them.
const files = JSON.parse(/const files = (\[.*\]);/.exec(readFileSync(join(folder, 'sw.js'), 'latin1'))[1]
  .replace(/'/g, '"'));

// The native program, which reads what an export holds.
const nativeProgram = resolve(process.env.TAVO_NATIVE || 'build/tavo');
const scores = 'TAVO1316.SCO';

let work;
before(() => { work = mkdtempSync(join(tmpdir(), 'tavo-app-test-')); });
after(() => rmSync(work, { recursive: true, force: true }));

// Waits until the page's service worker has kept the folder and answers the page.
async function kept(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await waitFor('the service worker', () => page.evaluate(() => !!navigator.serviceWorker.controller));
}

// The names of every file the page keeps.
const storedNames = page => page.evaluate(() => new Promise((resolve, reject) => {
  const request = indexedDB.open('tavo', 1);
  request.onupgradeneeded = () => request.result.createObjectStore('files');
  request.onerror = () => reject(request.error);
  request.onsuccess = () => {
    const keys = request.result.transaction('files').objectStore('files').getAllKeys();
    keys.onsuccess = () => resolve(keys.result.sort());
  };
}));

// Imports file through the Recordings dialog; what the page says of it.
async function importFile(page, file) {
  await page.click('#recordings');
  await page.setInputFiles('#import-file', file);
  await waitFor('the import', async () => (await page.textContent('#import-note')) !== '' || false);
  const said = await page.textContent('#import-note');
  await page.evaluate(() => { document.getElementById('import-note').textContent = ''; });
  await page.click('#kept form button');
  return said;
}

// The table that RECORDS shows, in its box.
const tableShown = page => picture(page, 10, 46, 220, 108);

// The table of the menu's speed and level as RECORDS shows it, once it stood still for a
// few looks.
async function recordsTable(page) {
  await keys(page, 'r');
  await waitPixel(page, 20, 100, '000000');
  let last, same = 0;
  await waitFor('the whole table', async () => {
    const now = await tableShown(page);
    same = now === last ? same + 1 : 0;
    last = now;
    return same === 4 || now;
  });
  return last;
}

describe('the app', () => {
  test('is installable and, after one visit, plays a whole game with no network', async () => {
    const server = await serve();
    const { context, close } = await launch();
    try {
      const page = await open(context, server.url);
      await kept(page);
      const cdp = await context.newCDPSession(page);
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
      const manifest = await cdp.send('Page.getAppManifest');
      assert.deepEqual(manifest.errors, []);
      await cdp.detach();
      assert.deepEqual([...files].sort(), ['TAVO!.DOC', 'icon-192.png', 'icon-512.png', 'icon-maskable.png',
                                           'index.html', 'manifest.webmanifest', 'tavo.html']);

      // The run ends first, so that the next page starts afresh rather than bring it back.
      await menu(page);
      await keys(page, 'q');
      await ended(page, 0);
      await server.close();
      await context.setOffline(true);
      await page.reload();
      await page.waitForFunction(() => window.Module && Module.calledRun);
      await menu(page);
      await playToName(page);
      await nameAndTable(page, 'Shift+O', 'f', 'f');
      assert.ok(await storedFile(page, 'TAVO1316.SCO'));
      // The guide comes from the kept folder too.
      assert.match(await page.evaluate(() => fetch('TAVO!.DOC').then(r => r.text())), /TAVO!/);
      assert.deepEqual(page.errors, []);
    } finally {
      await close();
      await server.close();
    }
  });

  test('takes a new version only at the player\'s tap, and never in a game', async () => {
    const root = join(work, 'update');
    rmSync(root, { recursive: true, force: true });
    mkdirSync(root);
    for (const name of [...files, 'sw.js']) copyFileSync(join(folder, name), join(root, name));
    const server = await serve(root);
    const { context, close } = await launch();
    try {
      const page = await open(context, server.url);
      await kept(page);
      await menu(page);
      // A new version on the server: its page and its worker.
      const html = readFileSync(join(root, 'tavo.html'), 'latin1');
      writeFileSync(join(root, 'tavo.html'), html.replace('<html lang="en">', '<html lang="en" data-version="2">'), 'latin1');
      const worker = readFileSync(join(root, 'sw.js'), 'latin1');
      writeFileSync(join(root, 'sw.js'), worker.replace(/const version = '[^']*'/, "const version = 'second'"));
      await page.evaluate(() => navigator.serviceWorker.getRegistration().then(r => r.update()));
      await page.waitForSelector('#update', { state: 'visible' });
      assert.match(await page.textContent('#note'), /new version/);

      // In a game, up to the menu after its high score, it is not offered.
      await playToName(page);
      assert.equal(await page.evaluate(() => Module.page.playing), true);
      assert.equal(await page.isHidden('#update'), true);
      await nameAndTable(page, 'Shift+U', 'p');
      assert.equal(await page.isHidden('#update'), true);
      await keys(page, 'Enter');
      await page.waitForSelector('#update', { state: 'visible' });
      const version = () => page.evaluate(() => document.documentElement.dataset.version);
      assert.equal(await version(), undefined);  // the running page was never replaced

      await Promise.all([page.waitForEvent('load'), page.click('#update')]);
      await page.waitForFunction(() => window.Module && Module.calledRun);
      assert.equal(await version(), '2');
      await page.reload();
      await page.waitForFunction(() => window.Module && Module.calledRun);
      assert.equal(await version(), '2');
      assert.equal(await page.isHidden('#update'), true);
      // What the page keeps outlasts the update.
      assert.ok(await storedFile(page, 'TAVO1316.SCO'));
      assert.deepEqual(page.errors, []);
    } finally {
      await close();
      await server.close();
    }
  });

  test('exports everything in one profile and imports it whole, or not at all, in another', async () => {
    const server = await serve();
    const one = await launch(), two = await launch();
    try {
      // The browser keeps nothing for good until it is asked, after the first game.
      await one.context.addInitScript(() => {
        let agreed = false;
        window.persistAsked = 0;
        navigator.storage.persisted = async () => agreed;
        navigator.storage.persist = async () => { window.persistAsked++; agreed = true; return true; };
      });
      const a = await open(one.context, server.url);
      await menu(a);
      assert.match(await a.textContent('#persisted'), /not agreed/);
      await playToName(a);
      await nameAndTable(a, 'Shift+E', 'x');
      assert.equal(await a.evaluate(() => window.persistAsked), 0);
      await keys(a, 'Enter');
      await waitFor('the ask to keep', async () => (await a.evaluate(() => window.persistAsked)) === 1);
      assert.match(await a.textContent('#persisted'), /^kept for good/);
      const shown = await recordsTable(a);
      await a.click('#recordings');
      const [download] = await Promise.all([a.waitForEvent('download'), a.click('#export')]);
      const file = join(work, 'export.tar');
      await download.saveAs(file);
      assert.match(download.suggestedFilename(), /^tavo-export-\d{8}-\d{6}\.tar$/);
      const kept = (await storedNames(a)).filter(n => n.endsWith('.rec'));
      assert.equal(kept.length, 1);

      // The desktop game reads what it holds: its score file and recordings, as tar unpacks them.
      const desk = join(work, 'desk');
      mkdirSync(desk);
      const untar = spawnSync('tar', ['-xf', file, '-C', desk]);
      assert.equal(untar.status, 0, String(untar.stderr));
      assert.deepEqual(Buffer.from(await storedFile(a, scores)), readFileSync(join(desk, scores)));
      const verify = spawnSync(nativeProgram, [`--verify=${join(desk, kept[0])}`], { encoding: 'latin1' });
      assert.equal(verify.status, 0, verify.stderr);
      assert.match(verify.stdout, /entry 1: "Ex        "/);

      const b = await open(two.context, server.url);
      await menu(b);
      // A damaged export is refused and changes nothing.
      const bytes = readFileSync(file);
      const damaged = Buffer.from(bytes);
      damaged[bytes.indexOf('TAVO1316.SCO', 1024) + 700] ^= 1;  // inside a file, not a header
      writeFileSync(join(work, 'damaged.tar'), damaged);
      writeFileSync(join(work, 'cut.tar'), bytes.subarray(0, 3000));
      writeFileSync(join(work, 'other.tar'), Buffer.from('tavo-recording 2\n'));
      for (const name of ['damaged.tar', 'cut.tar', 'other.tar'])
        assert.match(await importFile(b, join(work, name)), /not imported, and nothing here changed: it is/, name);
      assert.deepEqual(await storedNames(b), []);

      // A score file already here is replaced only when the player says so.
      const mine = Array.from({ length: 1701 }, (_, i) => i % 21 === 10 ? 32 : 0);
      await b.evaluate(data => new Promise(resolve => {
        const request = indexedDB.open('tavo', 1);
        request.onsuccess = () => {
          const t = request.result.transaction('files', 'readwrite');
          t.objectStore('files').put(new Uint8Array(data), 'TAVO1316.SCO');
          t.oncomplete = resolve;
        };
      }), mine);
      b.once('dialog', d => d.dismiss());
      assert.match(await importFile(b, file), /Nothing was imported/);
      assert.deepEqual(await storedFile(b, scores), mine);
      assert.deepEqual(await storedNames(b), [scores]);
      b.once('dialog', d => d.accept());
      assert.match(await importFile(b, file), /Imported 2 files/);
      assert.deepEqual(await storedNames(b), [scores, kept[0]].sort());
      await keys(b, 's', 's', 'l', 'l');
      await keys(b, 'r');
      await waitFor('the same table', async () => {
        const now = await tableShown(b);
        return now === shown || now;
      });
      assert.deepEqual([...a.errors, ...b.errors], []);
    } finally {
      await one.close();
      await two.close();
      await server.close();
    }
  });

  test('a game left in the middle comes back as it was kept, and the whole run replays', async () => {
    const server = await serve();
    const { context, close } = await launch();
    // The page's kept run: its key and its recording's length and time (none: null).
    const keptRun = page => page.evaluate(() => new Promise((resolve, reject) => {
      const request = indexedDB.open('tavo', 1);
      request.onerror = () => reject(request.error);
      request.onsuccess = () => {
        const files = request.result.transaction('files').objectStore('files');
        const keys = files.getAllKeys();
        keys.onsuccess = () => {
          const key = keys.result.find(k => k.startsWith('RUN-'));
          if (!key) return resolve(null);
          const get = files.get(key);
          get.onsuccess = () => resolve({ key, length: get.result.recording.length, at: get.result.at });
        };
      };
    }));
    // The page goes away (the game stands still) and is asked to keep the run, as when it
    // is hidden; the picture once the run is kept.
    async function awayAndKept(page) {
      const since = await page.evaluate(() => {
        window.dispatchEvent(new Event('blur'));
        Module.page.keepAsked = true;
        return Date.now();
      });
      await waitFor('a kept point', async () => {
        const run = await keptRun(page);
        return (run && run.at >= since) || run;
      });
      return picture(page);
    }
    // Opens the page and waits until the run is back, held.
    async function back(page) {
      await waitFor('the run back', async () => /Your game is back/.test(await page.textContent('#note')) ||
                                                   await page.textContent('#note'));
    }
    try {
      let page = await open(context, server.url);
      await menu(page);
      await keys(page, 'b', '0', '0', '0', '2', 'Enter', 'p');
      await waitFor('the game', () => page.evaluate(() => Module.page.playing));
      await keys(page, 'ArrowRight', 'Space', 'ArrowDown', 'Space');
      const kept = await awayAndKept(page);

      // A reload: the game as it was kept (board, fire, score, clock), standing still until
      // a key, which only lets it go on (z: the recording shows whether it reached the game).
      await page.reload();
      await page.waitForFunction(() => window.Module && Module.calledRun);
      await back(page);
      assert.equal(await picture(page), kept);
      await keys(page, 'z');
      await waitFor('the hold let go', async () => !/Your game is back/.test(await page.textContent('#note')));
      const waits = await page.evaluate(() => Module.page.waits);
      await waitFor('the run going on', async () => (await page.evaluate(() => Module.page.waits)) > waits + 20);
      await keys(page, 'ArrowRight', 'Space');
      const again = await awayAndKept(page);
      assert.notEqual(again, kept);

      // Closed, and a new page opened.
      await page.close();
      page = await open(context, server.url);
      await back(page);
      assert.equal(await picture(page), again);
      await keys(page, 'z');
      await waitFor('the hold let go', async () => !/Your game is back/.test(await page.textContent('#note')));
      await keys(page, 'p', 'm');  // the pause, and out of the game; then Q quits
      await waitFor('the menu', () => page.evaluate(() => !Module.page.playing));
      await keys(page, 'q');
      await ended(page, 0);
      assert.equal(await keptRun(page), null, 'a run that ended is not kept');
      const { text } = await savedRecording(page, join(work, 'resumed.rec'));
      const native = spawnSync(nativeProgram, ['--headless', `--replay=${join(work, 'resumed.rec')}`], { encoding: 'latin1' });
      assert.equal(native.status, 0, native.stderr);
      assert.match(native.stdout, /^\ngame 1: score \d+, blocks \d+, seconds \d+, board 0002, abandoned\n$/);
      assert.ok(text.startsWith('tavo-recording '));
      assert.doesNotMatch(text, / k2c/, 'the keys that let the run go on never reached it');

      // A page after the end starts afresh; a kept run damaged by hand is set aside.
      await page.reload();
      await page.waitForFunction(() => window.Module && Module.calledRun);
      await menu(page);
      await keys(page, 'p');
      await waitFor('the game', () => page.evaluate(() => Module.page.playing));
      await awayAndKept(page);
      await page.close();
      page = await context.newPage();
      await page.goto(server.url.replace(/[^/]*$/, 'TAVO!.DOC'));  // the origin, without the game
      await page.evaluate(() => new Promise(resolve => {
        const request = indexedDB.open('tavo', 1);
        request.onsuccess = () => {
          const files = request.result.transaction('files', 'readwrite').objectStore('files');
          const keys = files.getAllKeys();
          keys.onsuccess = () => {
            const key = keys.result.find(k => k.startsWith('RUN-'));
            const get = files.get(key);
            get.onsuccess = () => {
              const r = get.result.recording;
              r[r.length >> 1] ^= 1;
              files.put(get.result, key).onsuccess = resolve;
            };
          };
        };
      }));
      await page.close();
      page = await open(context, server.url);
      await waitFor('the note', async () => /could not be brought back \(.*checksum/.test(await page.textContent('#note')) ||
                                            await page.textContent('#note'));
      await menu(page);  // the page starts afresh, at the title
      assert.ok(await storedFile(page, 'ASIDE-RUN'));
      assert.deepEqual(page.errors, []);
    } finally {
      await close();
      await server.close();
    }
  });
});
