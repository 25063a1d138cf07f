// The web page in a real browser: picture, keys, mouse, stored scores, locks between pages.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ended, fileUrl, forgetRuns, grey, keys, launch, menu, nameAndTable, open, picture, pictureSize, pixel,
         playToName, red, savedRecording, serve, storedFile, table, waitFor, waitPixel } from './lib.mjs';

const scores = 'TAVO1316.SCO';
const expert = 2, fast = 2;

// The native program, to replay the page's recordings with.
const native = resolve(process.env.TAVO_NATIVE || 'build/tavo');

let server, work;
before(async () => {
  server = await serve();
  work = mkdtempSync(join(tmpdir(), 'tavo-web-test-'));
});
after(async () => {
  await server.close();
  rmSync(work, { recursive: true, force: true });
});

describe('the page', () => {
  test('shows the title screen in its colours, 4:3 on black, and keeps scores, from a server and from disk', async () => {
    const { context, close } = await launch({ width: 1200, height: 700 });
    try {
      for (const url of [server.url, fileUrl()]) {
        const page = await open(context, url);
        await waitPixel(page, 18, 12, '007900');
        assert.equal(await pixel(page, 30, 130), '000000');
        assert.equal(await pixel(page, 160, 5), '797979');
        assert.deepEqual(await pictureSize(page), [320, 200]);
        const box = await page.locator('#screen').boundingBox();
        assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01, `shape ${box.width}x${box.height}`);
        const stage = await page.locator('#stage').boundingBox();
        assert.ok(box.x > 100 && Math.abs(box.x - (stage.width - box.x - box.width)) <= 1, 'centred');
        // The bars are black, and the canvas holds a whole enlargement of the picture.
        assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('stage')).backgroundColor),
                     'rgb(0, 0, 0)');
        const [cw, ch] = await page.evaluate(() => [Module.page.canvas.width, Module.page.canvas.height]);
        assert.ok(cw % 320 === 0 && ch % 200 === 0 && cw >= box.width && ch >= box.height, `${cw}x${ch}`);
        // The score files can be held and stored here: RECORDS shows its table.
        await menu(page);
        await keys(page, 'r');
        await waitPixel(page, 20, 100, '000000');
        assert.ok(await storedFile(page, scores));
        assert.deepEqual(page.errors, []);
        await page.close();
      }
    } finally {
      await close();
    }
  });

  test('plays a game to its end and quits; the run replays, the table outlasts a reload', async t => {
    const { context, close } = await launch();
    try {
      const page = await open(context, server.url);
      await menu(page);
      await keys(page, 'ArrowDown');
      await waitPixel(page, 10, 30, red);
      await keys(page, 'ArrowUp');
      await waitPixel(page, 10, 10, red);
      await playToName(page);
      await nameAndTable(page, 'Shift+W', 'e', 'b', '1');
      const shown = await picture(page, 0, 40, 236, 120);  // the table's box
      const stored = table(await storedFile(page, scores), expert, fast);
      assert.equal(stored[0].name, 'Web1      ');
      assert.equal(stored[0].board, 2);
      assert.ok(stored[0].score > 0);
      assert.equal(stored[1].name, '..........');
      await keys(page, 'Enter');
      await waitPixel(page, 10, 10, red);

      // QUIT: the program ends; the page keeps the text screen as it was left, offers the
      // run's recording and to start again.
      await keys(page, 'q');
      await ended(page, 0);
      assert.deepEqual(await pictureSize(page), [640, 350]);
      const recording = join(work, 'page.rec');
      const saved = await savedRecording(page, recording);
      assert.match(saved.name, /^tavo-\d{8}-\d{6}\.rec$/);
      assert.match(saved.text, /^tavo-recording 2\nrules 1\n/);
      if (existsSync(native)) {
        // The program replays the page's run exactly, the game and its score included.
        const replay = spawnSync(native, ['--headless', `--replay=${recording}`], { encoding: 'latin1' });
        assert.equal(replay.status, 0, replay.stderr);
        assert.match(replay.stdout, new RegExp(`game 1: score ${stored[0].score}, blocks \\d+, ` +
                                               `seconds ${stored[0].seconds}, board 0002\n`));
      } else {
        t.diagnostic(`no ${native} to replay the recording with`);
      }

      // Start again, a reload on the same profile: the table is still there.
      await page.locator('#again').click();
      await page.waitForFunction(() => window.Module && Module.calledRun && Module.page.status === null);
      await menu(page);
      await keys(page, 's', 's', 'l', 'l', 'r');
      await waitPixel(page, 20, 100, '000000');
      // The box is black before the entries are read into it.
      await waitFor('the same table', async () => await picture(page, 0, 40, 236, 120) === shown);
      assert.deepEqual(page.errors, []);
    } finally {
      await close();
    }
  });

  test('keeps the recording of a high score, which verifies natively and plays on the page', async t => {
    const { context, close } = await launch();
    try {
      const page = await open(context, server.url);
      await menu(page);
      await playToName(page);
      await nameAndTable(page, 'Shift+P', 'r', 'o', 'o', 'f');
      const entry = table(await storedFile(page, scores), expert, fast)[0];
      const kept = new RegExp(`^TAVO1316-fast-expert-${entry.score}-0002-[0-9a-f]{16}\\.rec$`);
      await page.locator('#recordings').click();
      const button = page.locator('.save-kept');
      await waitFor('the kept recording listed', async () => await button.count() === 1 || await button.count());
      const [download] = await Promise.all([page.waitForEvent('download'), button.click()]);
      const file = join(work, 'kept.rec');
      await download.saveAs(file);
      await page.locator('#kept form button').click();
      assert.match(download.suggestedFilename(), kept);
      assert.ok(await storedFile(page, download.suggestedFilename()), 'in the page\'s storage');
      if (existsSync(native)) {
        const verify = spawnSync(native, [`--verify=${file}`], { encoding: 'latin1' });
        assert.equal(verify.status, 0, verify.stderr);
        assert.equal(verify.stdout.split('\n')[1], `entry 1: "Proof     ", score ${entry.score}, ` +
                     `blocks ${entry.blocks}, seconds ${entry.seconds}, board 0002, 16x13 fast expert`);
      } else {
        t.diagnostic(`no ${native} to verify the recording with`);
      }

      // Watched from the disk, four times as fast: the page plays it to the entry instead of
      // the game; a file that is no recording is not played; one larger than a recording can
      // be (300 MB, sparse) is refused by its size without being read.
      const huge = join(work, 'huge.rec');
      writeFileSync(huge, '');
      truncateSync(huge, 300 << 20);
      await page.evaluate(() => {
        window.blobsRead = [];
        const read = Blob.prototype.arrayBuffer;
        Blob.prototype.arrayBuffer = function () {
          blobsRead.push(this.size);
          return read.call(this);
        };
      });
      await page.locator('#recordings').click();
      await page.setInputFiles('#watch-file', huge);
      await waitFor('the size refused', async () =>
        /too large/.test(await page.locator('#note').textContent()));
      assert.deepEqual(await page.evaluate(() => blobsRead), []);
      assert.equal(await page.evaluate(() => Module.page.watch), null);
      const cases = [[file, 0, new RegExp(`^game 1: score ${entry.score}, .*board 0002\n$`)],
                     [join(work, 'bad.rec'), 66, /^not replayed: not a recording/]];
      writeFileSync(cases[1][0], 'hello\n');
      for (const [path, status, said] of cases) {
        await page.locator('#recordings').click();
        await page.selectOption('#watch-speed', '4');
        // The page starts again with it: wait for that load, not for the page before it.
        await Promise.all([page.waitForEvent('load'), page.setInputFiles('#watch-file', path)]);
        await page.waitForFunction(() => window.Module && Module.calledRun && Module.page.watch);
        if (status === 0) {
          // Its Pause holds it: the clock stands still, and goes on with Go on.
          const ticks = () => page.evaluate(() => Module._tavo_ticks());
          await page.waitForFunction(() => Module._tavo_ticks() > 0);
          await page.locator('#watch-pause').click();
          await page.waitForFunction(() => document.title === 'TAVO! - paused');
          const held = await ticks();
          await page.waitForTimeout(300);
          assert.equal(await ticks(), held, 'held');
          await page.locator('#watch-pause').click();
          await page.waitForFunction(t => Module._tavo_ticks() > t, held);
        }
        await ended(page, status, 60000);
        assert.match(await page.evaluate(() => Module.page.watchedText), said);
        if (status === 0) assert.ok(await page.evaluate(() => Module.page.frames) > 0, 'shown');
        assert.deepEqual(page.errors, []);
      }
    } finally {
      await close();
    }
  });

  test('two pages finishing games on one score file at once keep both entries', async () => {
    const { context, close } = await launch();
    try {
      const pages = [await open(context, server.url), await open(context, server.url)];
      for (const page of pages) await menu(page);
      await Promise.all(pages.map(playToName));
      // A third page holds the file's lock while both take their names, so that both wait
      // in their retry loops and go for the file together when it is let go.
      const holder = await open(context, server.url);
      await holder.evaluate(() => {
        window.held = new Promise(taken => {
          navigator.locks.request('tavo:TAVO1316.SCO', () => {
            taken();
            return new Promise(r => setTimeout(r, 1500));
          });
        });
        return window.held;
      });
      await Promise.all(pages.map((page, i) => keys(page, 'p', String(i + 1), 'Enter')));
      await Promise.all(pages.map(page => waitPixel(page, 20, 100, '000000', 15000)));
      const names = table(await storedFile(pages[0], scores), expert, fast).map(e => e.name);
      assert.ok(names.includes('p1        '), names.join('|'));
      assert.ok(names.includes('p2        '), names.join('|'));
      for (const page of pages) assert.deepEqual(page.errors, []);
    } finally {
      await close();
    }
  });

  test('a page that cannot take the file gives up after its retries, as the game does', async () => {
    const { context, close } = await launch();
    try {
      const page = await open(context, server.url);
      await menu(page);
      await keys(page, 'r');  // the file is made
      await waitPixel(page, 20, 100, '000000');
      await keys(page, 'Enter');
      await waitPixel(page, 10, 130, red);
      const holder = await open(context, server.url);
      // The lock is taken, and never let go.
      await holder.evaluate(() => new Promise(taken => {
        navigator.locks.request('tavo:TAVO1316.SCO', () => {
          taken();
          return new Promise(() => {});
        });
      }));
      // The game's tries for the lock are counted.
      await page.evaluate(() => {
        const request = navigator.locks.request.bind(navigator.locks);
        window.tries = 0;
        navigator.locks.request = (name, ...rest) => {
          if (name === 'tavo:TAVO1316.SCO') window.tries++;
          return request(name, ...rest);
        };
      });
      await keys(page, 'r');
      await ended(page, 1, 20000);
      // It tried again and again (for 80 ticks) before it gave up.
      const tries = await page.evaluate(() => window.tries);
      assert.ok(tries > 2, `${tries} tries`);
    } finally {
      await close();
    }
  });

  test('a score file the storage cannot keep or remove is reported so, not as kept', async () => {
    const { context, close } = await launch();
    try {
      // The storage takes no write and no removal.
      await context.addInitScript(() => {
        const refuse = () => { throw new DOMException('full', 'QuotaExceededError'); };
        IDBObjectStore.prototype.put = refuse;
        IDBObjectStore.prototype.delete = refuse;
      });
      const page = await open(context, server.url);
      await menu(page);
      await keys(page, 'r');
      await ended(page, 1);
      const { text } = await savedRecording(page, join(work, 'unkept.rec'));
      // The close that could not store the new file fails, and so does its removal; no
      // record of it is left, empty or otherwise.
      assert.match(text, /^f close \d+ 0$/m);
      assert.match(text, /^f delete TAVO1316\.SCO 0$/m);
      assert.equal(await storedFile(page, scores), null);
    } finally {
      await close();
    }
  });

  test('storage that refuses writes after the first record locks no later page out', async () => {
    const { context, close } = await launch();
    try {
      const refusing = await open(context, server.url);
      await refusing.evaluate(() => {
        const put = IDBObjectStore.prototype.put;
        let puts = 0;
        IDBObjectStore.prototype.put = function(...a) {
          if (++puts > 1) throw new DOMException('full', 'QuotaExceededError');
          return put.apply(this, a);
        };
      });
      await menu(refusing);
      await keys(refusing, 'r');  // the new file: its first and whole record
      await waitPixel(refusing, 20, 100, '000000');
      await keys(refusing, 'Enter');
      await waitPixel(refusing, 10, 130, red);
      await playToName(refusing);
      await nameAndTable(refusing, 'L', 'o', 's', 't');  // its update is refused
      assert.equal((await storedFile(refusing, scores)).length, 1701);
      await refusing.close();
      await forgetRuns(context, server.url);

      const later = await open(context, server.url);
      await menu(later);
      await keys(later, 's', 's', 'l', 'l', 'r');
      await waitPixel(later, 20, 100, '000000');  // the table, not the program's end
      assert.equal(await later.evaluate(() => Module.page.status), null);
      assert.deepEqual(later.errors, []);
    } finally {
      await close();
    }
  });

  // The page is closed while the n-th store of the score file is under way: the making of
  // the file (1) or its update after a game (2). The next page finds the whole file or
  // none, and reads its table.
  for (const n of [1, 2]) {
    test(`a page closed during store ${n} of the score file leaves it whole or absent`, async () => {
      const { context, close } = await launch();
      try {
        const page = await open(context, server.url);
        let closing;
        await page.exposeFunction('tavoStoring', () => { closing = page.close(); });
        await page.evaluate(n => {
          const put = IDBObjectStore.prototype.put;
          let stores = 0;
          IDBObjectStore.prototype.put = function(value, key, ...rest) {
            const request = put.call(this, value, key, ...rest);
            if (/\.SCO$/.test(key) && ++stores === n) window.tavoStoring();
            return request;
          };
        }, n);
        await menu(page);
        // With n 1 the page may close under the key already (the table's file is stored).
        await keys(page, 'r').catch(() => {});
        if (n === 2) {
          await waitPixel(page, 20, 100, '000000');
          await keys(page, 'Enter');
          await waitPixel(page, 10, 130, red);
          await playToName(page);
          await keys(page, 'K', 'Enter').catch(() => {});  // the page closes under the keys
        }
        await waitFor('the page closed', async () => page.isClosed() || 'open', 15000);
        await closing;

        await forgetRuns(context, server.url);
        const next = await open(context, server.url);
        const stored = await storedFile(next, scores);
        assert.ok(stored === null || stored.length === 1701, `a record of ${stored && stored.length}`);
        await menu(next);
        await keys(next, 'r');
        await waitPixel(next, 20, 100, '000000');
        assert.equal((await storedFile(next, scores)).length, 1701);
        assert.deepEqual(next.errors, []);
      } finally {
        await close();
      }
    });
  }

  test('an address of many switches is bounded, and the page says so', async () => {
    const { context, close } = await launch();
    try {
      // From disk: a server would refuse so long an address before the page could.
      const page = await open(context, fileUrl(), '?' + Array(270000).fill('/M5').join('&'));
      await waitPixel(page, 18, 12, '007900');  // the title board: the page started
      assert.match(await page.locator('#note').textContent(), /^Only the first 8 switches/);
    } finally {
      await close();
    }
  });

  test('lets go of a held key when the page loses focus', async () => {
    const { context, close } = await launch();
    try {
      const page = await open(context, server.url);
      await menu(page);
      await page.keyboard.down('Shift');
      await page.waitForTimeout(100);
      await page.evaluate(() => window.dispatchEvent(new FocusEvent('blur')));
      await keys(page, 'q');  // Shift is still down here, but its release never comes
      await ended(page, 0);
      const { text } = await savedRecording(page, join(work, 'blur.rec'));
      const codes = text.match(/^i \d+ k[0-9a-f]+$/gm).map(l => l.split(' k')[1]);
      const shift = codes.lastIndexOf('2a');
      assert.ok(shift >= 0, codes.join(' '));
      assert.deepEqual(codes.slice(shift), ['2a', 'aa', '10'], codes.join(' '));  // Q ends the run
    } finally {
      await close();
    }
  });

  test('asks for the mode on its text screen with ?/V and plays in the mode typed there', async () => {
    const { context, close } = await launch();
    try {
      const page = await open(context, server.url, '?/V&/M5');
      await waitFor('the text screen', async () => (await pictureSize(page)).join('x') === '640x350');
      // The prompt, on the text screen's 14th line: "Enter mode number to use: "
      const lit = () => page.evaluate(() => {
        const d = Module.page.picture.getContext('2d').getImageData(0, 13 * 14, 640, 14).data;
        let n = 0;
        for (let i = 0; i < d.length; i += 4) n += d[i] === 0xAA && d[i + 1] === 0xAA && d[i + 2] === 0xAA;
        return n;
      });
      await waitFor('the prompt', async () => (await lit()) > 100);
      const before = await picture(page);
      await keys(page, 'z', 'Backspace', '2');
      await waitFor('the echo', async () => (await picture(page)) !== before);
      await keys(page, 'Enter');
      await waitFor('640 x 480', async () => (await pictureSize(page)).join('x') === '640x480');
      await waitPixel(page, 180, 60, '007900');  // the title board, in the larger mode
      assert.equal(await pixel(page, 300, 250), '000000');
      assert.deepEqual(page.errors, []);
    } finally {
      await close();
    }
  });

  test('takes only game switches from its address: host options and bad escapes change nothing', async () => {
    const { context, close } = await launch();
    try {
      // --version would end the program before it starts; --data-dir would move the score
      // files; %E0%A4 is no whole character.
      const page = await open(context, server.url, '?--version&--data-dir=/dev&%E0%A4&/M5');
      await waitPixel(page, 18, 12, '007900');  // the title board
      await menu(page);
      await keys(page, 'r');
      await waitPixel(page, 20, 100, '000000');
      assert.ok(await storedFile(page, scores));
      assert.ok(await page.evaluate(() => FS.analyzePath('/scores/TAVO1316.SCO').exists));
      assert.deepEqual(page.errors, []);
    } finally {
      await close();
    }
  });

  test('toggles fullscreen by its button and by Alt+Enter, which the game never sees; ends with the bar shown', async () => {
    const { context, close } = await launch();
    try {
      const page = await open(context, server.url);
      await menu(page);
      const full = () => page.evaluate(() => !!document.fullscreenElement);
      await page.keyboard.press('Alt+Enter');
      await waitFor('fullscreen', full);
      await page.keyboard.press('Alt+Enter');
      await waitFor('a window again', async () => !(await full()));
      await page.click('#fullscreen');
      await waitFor('fullscreen by the button', full);
      assert.equal(await pixel(page, 10, 10), red);  // Enter did not play
      // QUIT in fullscreen: the offer to start again is there to click.
      await keys(page, 'q');
      await ended(page, 0);
      assert.ok(await full());
      await page.locator('#again').click({ timeout: 5000 });
      await page.waitForFunction(() => window.Module && Module.calledRun && Module.page.status === null);
    } finally {
      await close();
    }
  });

  test('a page without locks never opens a score file unheld: it ends with its error', async () => {
    const { context, close } = await launch();
    try {
      // As where the browser offers no Web Locks (plain http from another machine).
      await context.addInitScript(() => { delete Navigator.prototype.locks; });
      const page = await open(context, server.url);
      await menu(page);
      await keys(page, 'r');
      await ended(page, 1);
      assert.ok(page.errors.some(e => e.includes('cannot hold its score files')), page.errors.join('\n'));
      assert.deepEqual(await pictureSize(page), [640, 350]);  // the message on the text screen
      assert.equal(await storedFile(page, scores), null);
    } finally {
      await close();
    }
  });

  test('captured by the page control, takes the pointer with a click that does nothing else; mouse motion moves the highlight', async () => {
    const { context, close } = await launch();
    try {
      const page = await open(context, server.url);
      await menu(page);
      await page.click('#mouse');
      assert.equal(await page.textContent('#mouse'), 'Mouse: captured');
      const box = await page.locator('#screen').boundingBox();
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      await waitFor('the pointer lock', () => page.evaluate(() => document.pointerLockElement?.id === 'screen'));
      await page.waitForTimeout(300);
      assert.equal(await pixel(page, 10, 10), red);  // the click did not play
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2 + 60, { steps: 6 });
      await waitPixel(page, 10, 30, red);
      assert.equal(await pixel(page, 10, 10), grey);
    } finally {
      await close();
    }
  });

  // What the idle page costs in CPU is measured by scripts/measure-page.sh, not here.
  test('idles at the menu: no frames drawn, one wake a tick at most', async () => {
    const { context, close } = await launch();
    try {
      const page = await open(context, server.url);
      await menu(page);
      await page.waitForTimeout(500);
      const count = () => page.evaluate(() => [Module.page.frames, Module.page.waits, performance.now()]);
      const before = await count();
      await page.waitForTimeout(2000);
      const after = await count();
      assert.equal(after[0], before[0], 'frames drawn at the idle menu');
      // A halt waits for the next tick: no more waits than ticks on the page's own clock
      // (18.2 a second; a busy loop would make thousands), and a few besides.
      const ticks = (after[2] - before[2]) * 1193182 / 65536000;
      assert.ok(after[1] - before[1] <= ticks * 1.1 + 3, `${after[1] - before[1]} waits in ${ticks.toFixed(1)} ticks`);
    } finally {
      await close();
    }
  });

  test('saves the shown picture as PNG by its button', async () => {
    const { context, close } = await launch();
    try {
      const page = await open(context, server.url);
      await menu(page);
      const [download] = await Promise.all([page.waitForEvent('download'), page.click('#screenshot')]);
      assert.match(download.suggestedFilename(), /^tavo-\d{8}-\d{6}\.png$/);
      const bytes = await (await download.createReadStream()).toArray();
      const png = Buffer.concat(bytes);
      assert.equal(png.toString('latin1', 1, 4), 'PNG');
      assert.equal(png.readUInt32BE(16), 320);
      assert.equal(png.readUInt32BE(20), 200);
    } finally {
      await close();
    }
  });

  // The page is away, hidden or without the focus, for half a second: the machine is given
  // no tick meanwhile, as it is given about 9 in half a second while the page is there.
  test('stands still while hidden or without the focus; the run replays exactly', async t => {
    const { context, close } = await launch();
    try {
      const page = await open(context, server.url);
      const ticks = () => page.evaluate(() => Module._tavo_ticks());
      const ticksOver = async ms => {
        const before = await ticks();
        await page.waitForTimeout(ms);
        return await ticks() - before;
      };
      const goesOn = async what => {
        const from = await ticks();
        await waitFor(what, async () => await ticks() > from, 5000);
      };
      await menu(page);
      await keys(page, 'p');  // a game at the slow speed
      await goesOn('the clock running');
      const here = await ticksOver(500);
      assert.ok(here >= 5, `${here} ticks in half a second with the page there`);
      const hide = hidden => page.evaluate(h => {
        Object.defineProperty(document, 'hidden', { value: h, configurable: true });
        Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible',
                                                             configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
      }, hidden);
      for (const [how, leave, back] of [
        ['hidden', () => hide(true), () => hide(false)],
        ['without the focus', () => page.evaluate(() => window.dispatchEvent(new FocusEvent('blur'))),
         () => page.evaluate(() => window.dispatchEvent(new FocusEvent('focus')))]]) {
        await leave();
        // Said in the title, the picture dimmed on the page only: the game's stays as it is.
        await waitFor('the page paused', async () => await page.title() === 'TAVO! - paused', 5000);
        assert.match(await page.evaluate(() => getComputedStyle(Module.page.canvas).filter),
                     /brightness/);
        await page.waitForTimeout(200);  // the host's next look at the page
        assert.equal(await ticksOver(500), 0, `no tick ${how}`);
        await back();
        await goesOn(`the clock going on after ${how}`);
        assert.equal(await page.title(), 'TAVO!');
        assert.equal(await page.evaluate(() => getComputedStyle(Module.page.canvas).filter), 'none');
      }
      // Unchecked, the game runs on while hidden; the page keeps the choice.
      await page.uncheck('#pause');
      await hide(true);
      await goesOn('the clock running while hidden');
      await hide(false);
      assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('tavo-settings')).pauseWhenAway),
                   false);
      await keys(page, 'p', 'm');  // PAUSE, then MENU: the game abandoned
      await waitPixel(page, 10, 10, red);
      await keys(page, 'q');
      await ended(page, 0);
      const recording = join(work, 'away.rec');
      await savedRecording(page, recording);
      if (existsSync(native)) {
        const replay = spawnSync(native, ['--headless', `--replay=${recording}`], { encoding: 'latin1' });
        assert.equal(replay.status, 0, replay.stderr);
      } else {
        t.diagnostic(`no ${native} to replay the recording with`);
      }
      assert.deepEqual(page.errors, []);
    } finally {
      await close();
    }
  });

  // A pad of the standard mapping whose buttons a test presses; the page asks for pads only
  // once one is connected.
  async function fakePad(context) {
    await context.addInitScript(() => {
      const pad = { mapping: 'standard', axes: [0, 0, 0, 0],
                    buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
      window.testPad = pad;
      window.padPolls = 0;
      navigator.getGamepads = () => { window.padPolls++; return [pad]; };
    });
  }
  async function connectPad(page) {
    assert.equal(await page.evaluate(() => window.padPolls), 0, 'no polling without a pad');
    await page.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
  }
  function padPresser(page) {
    return async (button, ms = 150) => {
      await page.evaluate(b => { window.testPad.buttons[b].pressed = true; }, button);
      await page.waitForTimeout(ms);
      await page.evaluate(b => { window.testPad.buttons[b].pressed = false; }, button);
      await page.waitForTimeout(ms);
    };
  }

  test('a gamepad moves the menu by its d-pad and clicks with its south button', async () => {
    const { context, close } = await launch();
    try {
      await fakePad(context);
      const page = await open(context, server.url);
      await menu(page);
      await connectPad(page);
      const press = padPresser(page);
      await press(13);  // d-pad down
      await waitPixel(page, 10, 30, red);
      await page.evaluate(() => { window.testPad.axes[1] = -1; });  // the stick up
      await waitPixel(page, 10, 10, red);
      await page.evaluate(() => { window.testPad.axes[1] = 0; });
      await press(13);
      await waitPixel(page, 10, 30, red);
      await page.evaluate(() => window.dispatchEvent(new Event('gamepaddisconnected')));
      await page.waitForTimeout(100);
      const polls = await page.evaluate(() => window.padPolls);
      await page.waitForTimeout(300);
      assert.equal(await page.evaluate(() => window.padPolls), polls, 'no polling once it is gone');
      await page.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
      await press(0);  // south: the click, on QUIT
      await ended(page, 0);
    } finally {
      await close();
    }
  });

  test('a gamepad starts the game, ends it and types its name into the records', async () => {
    const { context, close } = await launch();
    try {
      await fakePad(context);
      const page = await open(context, server.url);
      await menu(page);
      await keys(page, 'b', '0', '0', '0', '2', 'Enter', 's', 's', 'l', 'l');  // a short game
      await connectPad(page);
      const press = padPresser(page);
      await press(9);  // Start: P, which plays
      await waitFor('the name prompt', async () => {
        if (await pixel(page, 100, 100) === '000000' && await pixel(page, 20, 100) === grey) return true;
        await press(8);  // Back: M, once the fire is out
        return false;
      }, 30000, 100);
      await press(3);  // Y: typing
      assert.equal(await page.title(), 'TAVO! - typing');
      for (const b of [12, 12, 15, 12, 13, 1, 12]) await press(b);  // B, A, 9 erased, A
      await press(9);  // Start: Enter
      await waitPixel(page, 20, 100, '000000');  // the table
      assert.equal(await page.title(), 'TAVO!');
      const scores = await storedFile(page, 'TAVO1316.SCO');
      assert.ok(table(scores, expert, fast).some(e => e.name === 'BA        '), 'the name in the table');
    } finally {
      await close();
    }
  });

  test('shows the colour view chosen on the page, keeps it in its storage, and leaves the game its colours', async () => {
    const { context, close } = await launch();
    try {
      let page = await open(context, server.url);
      await waitPixel(page, 18, 12, '007900');  // the title board
      await page.selectOption('#view', '2');  // deuteranopia
      await waitFor('the board in the view', async () => {
        const p = await pixel(page, 18, 12);
        return p !== '007900' || p;
      });
      const shown = await pixel(page, 18, 12);
      await page.close();  // and the next page starts afresh
      await forgetRuns(context, server.url);
      page = await open(context, server.url);
      await page.waitForFunction(() => window.Module && Module.page && Module.calledRun);
      assert.equal(await page.inputValue('#view'), '2');
      await waitPixel(page, 18, 12, shown);
      await keys(page, 'x');  // the menu
      await page.keyboard.press('Control+Shift+V');  // on to the next view; the game never sees the V
      assert.equal(await page.inputValue('#view'), '3');
      await page.waitForTimeout(300);
      assert.notEqual(await pixel(page, 10, 10), red, 'the highlight in the view');
      await page.selectOption('#view', '0');
      await waitPixel(page, 10, 10, red);
      await keys(page, 'q');
      await ended(page, 0);
      const { text } = await savedRecording(page, join(work, 'view.rec'));
      assert.doesNotMatch(text, /^i .* k2f\b/m, 'no V among the keys');
    } finally {
      await close();
    }
  });

  test('remembers the mode chosen in the dialogue: the next load plays in it, ?/V asks again', async () => {
    const { context, close } = await launch();
    try {
      const page = await open(context, server.url, '?/V');
      const size = async want => waitFor(want, async () => (await pictureSize(page)).join('x') === want);
      await size('640x350');
      await page.waitForTimeout(500);
      await keys(page, '2', 'Enter');
      await size('640x480');
      assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('tavo-settings')).mode),
                   '640x480');
      await page.goto(server.url);
      await page.waitForFunction(() => window.Module && Module.calledRun);
      await size('640x480');
      await page.goto(server.url + '?/V');
      await page.waitForFunction(() => window.Module && Module.calledRun);
      await size('640x350');
      assert.deepEqual(page.errors, []);
    } finally {
      await close();
    }
  });
});
