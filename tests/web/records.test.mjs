// The records server in a real browser: its leaderboard lists entries and plays their
// recordings with the game's page; an entry made in the page reaches a server's table, and a
// forged copy of it is refused.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { forgetRuns, keys, launch, open, pagePath, pixel, serve, waitFor, waitPixel } from './lib.mjs';

const native = resolve(process.env.TAVO_NATIVE || 'build/tavo');
const recordsProgram = resolve(process.env.TAVO_RECORDS || 'build/tavo-records');
const slowBeginner = '/api/tables/16x13/slow/beginner';

// The game's page comes from a static server of its own: another origin than the records
// server's, as when a player sets a server of someone else's.
let work, pageServer;
before(async () => {
  work = mkdtempSync(join(tmpdir(), 'tavo-records-web-'));
  pageServer = await serve();
});
after(async () => {
  await pageServer.close();
  rmSync(work, { recursive: true, force: true });
});

// tavo-records as the README starts it, on a free port; its address.
async function startServer(name, ...args) {
  const child = spawn(recordsProgram, [`--db=${join(work, name)}`, '--port=0', ...args],
                      { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', d => {
      out += d;
      const m = /listening on (http:\/\/\S+?)\/?\n/.exec(out);
      if (m) resolve(m[1]);
    });
    child.on('exit', code => reject(new Error(`tavo-records ended with ${code}: ${out}`)));
  });
  return { url, stop: () => child.kill('SIGTERM') };
}

// A recording of one game on board 0042 with an entry under name, made by the native program.
function nativeRecording(name) {
  const dir = mkdtempSync(join(work, 'game-'));
  writeFileSync(join(dir, 'game.tavo'), 'key x\nwait 2\nkey b\ntype 0042\nkey enter p\n' +
    `wait 20000\nkey m\nwait 2\ntype ${name}\nkey enter\nwait 2\nkey enter\nwait 2\nkey q\n`);
  const run = spawnSync(native, ['--headless', '--script=game.tavo', '--record=game.rec'],
                        { cwd: dir, input: '' });
  assert.equal(run.status, 0, String(run.stderr));
  return readFileSync(join(dir, 'game.rec'), 'latin1');
}

// FNV-1a, 64 bits, as the recording's checksum line has it.
function fnv64(text) {
  let h = 0xcbf29ce484222325n;
  for (let i = 0; i < text.length; i++) {
    h ^= BigInt(text.charCodeAt(i) & 255);
    h = (h * 0x100000001b3n) & 0xffffffffffffffffn;
  }
  return h.toString(16).padStart(16, '0');
}

// The recording with its game's score raised by one and its checksum made right again.
function forged(recording) {
  const changed = recording.replace(/^g (\d+) (\d+) /m,
                                    (_, r, s) => `g ${+r + 1} ${+s + 1} `);
  assert.notEqual(changed, recording);
  const body = changed.slice(0, changed.lastIndexOf('\nsum ') + 1);
  return body + `sum ${fnv64(body)}\n`;
}

async function submit(url, text) {
  const res = await fetch(url + '/api/records', { method: 'POST', body: Buffer.from(text, 'latin1'),
                                                  headers: { 'Content-Type': 'text/plain' } });
  return { status: res.status, body: await res.json() };
}

describe('the records server', { skip: !existsSync(recordsProgram) && `no ${recordsProgram}` }, () => {
  test('its leaderboard lists the entries as text and plays their recordings in the game\'s folder', async () => {
    const server = await startServer('board.db', `--page=${dirname(pagePath)}`);
    const { context, close } = await launch();
    try {
      const name = '<i>&"x';
      const recording = nativeRecording(name);
      writeFileSync(join(work, 'board.rec'), recording, 'latin1');
      const made = await submit(server.url, recording);
      assert.equal(made.status, 201, JSON.stringify(made.body));
      const page = await context.newPage();
      await page.goto(server.url + '/');
      await page.waitForFunction(() => document.body.dataset.ready === '1');
      const rows = page.locator('#entries tbody tr');
      assert.equal(await rows.count(), 1);
      assert.equal(await rows.locator('td.name').textContent(), '<i>&"x    ');
      assert.equal(await page.locator('#entries i').count(), 0);
      assert.equal(await rows.locator('td').nth(2).textContent(), String(made.body[0].score));
      assert.equal(await rows.locator('td').nth(0).textContent(), '1');

      // The entry's own page: its facts, what proved it, its recording.
      await rows.locator('td.name a').click();
      await page.waitForURL(new RegExp(`/records/${made.body[0].id}$`));
      await page.waitForFunction(() => document.body.dataset.ready === '1');
      const facts = await page.locator('#facts').textContent();
      assert.match(facts, new RegExp(`SCORE${made.body[0].score}`));
      assert.match(facts, /BOARD0042/);
      assert.match(facts, /TABLE16 x 13, slow, beginner/);
      assert.match(facts, /PROOFproven by replay, rules version 1/);
      const download = await page.getAttribute('#download', 'href');
      assert.equal(await (await fetch(new URL(download, page.url()))).text(),
                   readFileSync(join(work, 'board.rec'), 'latin1'));
      await page.goBack();
      await page.waitForFunction(() => document.body.dataset.ready === '1');

      await page.selectOption('#speed', '0');
      await rows.locator('a', { hasText: 'watch' }).click();
      await page.waitForURL(/\/play\/tavo\.html$/);
      await page.waitForFunction(() => window.Module && Module.page && Module.page.status !== null &&
                                       Module.page.status !== undefined, null, { timeout: 120000 });
      assert.equal(await page.evaluate(() => Module.page.status), 0);
      assert.match(await page.evaluate(() => Module.page.watchedText),
                   new RegExp(`game 1: score ${made.body[0].score}, `));
      // The game's service worker keeps its own folder only, never the interface.
      const scope = await page.evaluate(() => navigator.serviceWorker.ready.then(r => r.scope));
      assert.equal(scope, server.url + '/play/');
      assert.equal((await fetch(server.url + '/play/CMakeCache.txt')).status, 404);
      assert.equal((await fetch(server.url + '/play')).url, server.url + '/play/');
    } finally {
      await close();
      server.stop();
    }
  });

  test('an entry made in the page reaches the table of the server the player set; a forged copy does not', async () => {
    const server = await startServer('page.db');
    const { context, close } = await launch();
    try {
      // The player sets the server under Recordings; the page keeps it across a reload.
      let page = await open(context, pageServer.url);
      await page.click('#recordings');
      await page.fill('#records-server', server.url);
      await page.locator('#records-server').dispatchEvent('change');
      await page.close();
      await forgetRuns(context, pageServer.url);
      page = await open(context, pageServer.url);
      assert.equal(await page.inputValue('#records-server'), server.url);
      assert.equal(await page.getAttribute('#shared-table', 'href'), server.url + '/');
      await waitPixel(page, 18, 12, '007900');  // the title board
      await keys(page, 'x');
      await waitPixel(page, 10, 10, 'A21414');   // the menu
      await keys(page, 'b', '0', '0', '4', '2', 'Enter', 'p');
      await waitFor('the name prompt', async () => {
        if (await pixel(page, 100, 100) === '000000' && await pixel(page, 20, 100) === '797979') return true;
        await keys(page, 'm');
        return false;
      }, 120000, 400);
      await keys(page, 'Shift+P', 'a', 'g', 'e', 'Enter');

      let table;
      await waitFor('the entry in the server\'s table', async () => {
        table = await (await fetch(server.url + slowBeginner)).json();
        return table.length === 1 || table;
      }, 30000, 200);
      assert.equal(table[0].name, 'Page      ');
      assert.equal(table[0].board, 42);
      assert.match(await page.locator('#note').textContent(), /records server/);

      const proof = await (await fetch(`${server.url}/api/records/${table[0].id}`)).text();
      const forgery = await submit(server.url, forged(proof));
      assert.equal(forgery.status, 422);
      assert.match(forgery.body.error, /departs/);
      assert.equal((await (await fetch(server.url + slowBeginner)).json()).length, 1);
    } finally {
      await close();
      server.stop();
    }
  });

  test('its leaderboard opens on today\'s board of the day, and the days before stay browsable', async () => {
    const server = await startServer('daily.db');
    const { context, close } = await launch();
    try {
      // Today's board, typed by --daily; the game goes to the day's table.
      const dir = mkdtempSync(join(work, 'daily-'));
      writeFileSync(join(dir, 'game.tavo'), 'wait 5\nkey p\nwait 20000\nkey m\nwait 2\n' +
                    'type Daily\nkey enter\nwait 2\nkey enter\nwait 2\nkey q\n');
      const run = spawnSync(native, ['--headless', '--daily', '--script=game.tavo',
                                     `--records-server=${server.url}`], { cwd: dir, input: '' });
      assert.equal(run.status, 0, String(run.stderr));
      const today = new Date().toISOString().slice(0, 10);
      const day = await (await fetch(`${server.url}/api/daily/${today}`)).json();

      const page = await context.newPage();
      await page.goto(server.url + '/');
      await page.waitForFunction(() => document.body.dataset.ready === '1');
      assert.equal(await page.inputValue('#day'), today);
      assert.equal(await page.textContent('#day-board'), 'board ' + String(day.board).padStart(4, '0'));
      const rows = page.locator('#day-entries tbody tr');
      assert.equal(await rows.count(), 1);
      assert.equal(await rows.locator('td.name').textContent(), 'Daily     ');

      // The day before: its own board, no games.
      const before = new Date(Date.now() - 86400000).toISOString().slice(0, 10);
      await page.fill('#day', before);
      await waitFor('the day before', async () => (await page.textContent('#day-status')) ===
                    'No games on this day\'s board yet.' || page.textContent('#day-status'));
      assert.equal(await rows.count(), 0);
      assert.match(await page.textContent('#day-board'), /^board \d{4}$/);
    } finally {
      await close();
      server.stop();
    }
  });

  test('a game on the board of the day set on the page goes to the day\'s table under the name typed', async () => {
    const server = await startServer('page-daily.db');
    const { context, close } = await launch();
    try {
      const page = await open(context, pageServer.url);
      await page.click('#recordings');
      await page.fill('#records-server', server.url);
      await page.locator('#records-server').dispatchEvent('change');
      await page.fill('#player-name', 'Settings');
      await page.locator('#player-name').dispatchEvent('change');
      await page.locator('#kept form button').click();
      await waitPixel(page, 18, 12, '007900');
      await keys(page, 'x');
      await waitPixel(page, 10, 10, 'A21414');
      await page.click('#daily');
      await keys(page, 's', 's', 'l', 'l', 'p');
      await waitFor('the name prompt', async () => {
        if (await pixel(page, 100, 100) === '000000' && await pixel(page, 20, 100) === '797979') return true;
        await keys(page, 'm');
        return false;
      }, 120000, 400);
      await keys(page, 'Shift+T', 'y', 'p', 'e', 'd', 'Enter');
      const today = new Date().toISOString().slice(0, 10);
      let games;
      await waitFor('the game in the day\'s table', async () => {
        games = await (await fetch(`${server.url}/api/daily/${today}/16x13/fast/expert`)).json();
        return games.length === 1 || games;
      }, 30000, 200);
      assert.equal(games[0].name, 'Typed     ');
      assert.equal(games[0].ranked, true);
      assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('tavo-settings')).name), 'Settings');
    } finally {
      await close();
      server.stop();
    }
  });
});
