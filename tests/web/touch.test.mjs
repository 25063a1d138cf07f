// Direct pointing on the page: a whole game on a phone by taps and the Keyboard control,
// and a mouse that points at what it means.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ended, launch, open, picture, pictureSize, pixel, savedRecording, serve, storedFile,
         table, waitFor, waitPixel } from './lib.mjs';

const grey = '797979', red = 'A21414';
const expert = 2, fast = 2;
const native = resolve(process.env.TAVO_NATIVE || 'build/tavo');

let server, work;
before(async () => {
  server = await serve();
  work = mkdtempSync(join(tmpdir(), 'tavo-touch-test-'));
});
after(async () => {
  await server.close();
  rmSync(work, { recursive: true, force: true });
});

// Counts the page's requests for pointer lock.
async function countLocks(context) {
  await context.addInitScript(() => {
    window.pointerLocks = 0;
    const request = Element.prototype.requestPointerLock;
    Element.prototype.requestPointerLock = function (...a) {
      window.pointerLocks++;
      return request.apply(this, a);
    };
  });
}

// Where picture pixel (x, y) is on the page.
async function at(page, x, y) {
  return page.evaluate(([x, y]) => {
    const r = Module.page.canvas.getBoundingClientRect(), p = Module.page.picture;
    return [r.left + (x + 0.5) * r.width / p.width, r.top + (y + 0.5) * r.height / p.height];
  }, [x, y]);
}
async function tap(page, x, y) {
  const [px, py] = await at(page, x, y);
  await page.touchscreen.tap(px, py);
  await page.waitForTimeout(60);
}
// A finger that aims at picture pixel (x, y) and lifts there, through the browser's
// protocol; the magnifier shows while it is down, and only then.
const magnified = page => page.evaluate(() => !document.getElementById('magnifier').hidden);
async function lift(page, x, y) {
  page.cdp ??= await page.context().newCDPSession(page);
  const [px, py] = await at(page, x, y);
  await page.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: px, y: py }] });
  assert.ok(await magnified(page), `the magnifier over ${x},${y}`);
  await page.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  assert.equal(await magnified(page), false, `no magnifier after ${x},${y}`);
  await page.waitForTimeout(60);
}
// A visual viewport of the page's own, to shrink as a phone's keyboard does.
async function fakeViewport(context) {
  await context.addInitScript(() => {
    const seen = new EventTarget();
    Object.assign(seen, { offsetTop: 0, offsetLeft: 0, scale: 1, width: innerWidth, height: innerHeight });
    Object.defineProperty(window, 'visualViewport', { value: seen });
  });
}
const setSeenHeight = (page, h) => page.evaluate(h => {
  visualViewport.height = h;
  visualViewport.dispatchEvent(new Event('resize'));
}, h);
// Types text through the Keyboard control, as a phone's keyboard does.
async function typeText(page, text) {
  await page.tap('#keyboard');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'typing');
  await page.keyboard.type(text, { delay: 30 });
}

const box = name => page => page.locator(name).boundingBox();

describe('the page on a phone', () => {
  test('lays the picture out as large as fits, the controls below or beside it', async () => {
    const { context, close } = await launch({ width: 390, height: 844, touch: true });
    try {
      const page = await context.newPage();
      await page.goto(server.url, { waitUntil: 'domcontentloaded' });
      // Before the program runs: the Keyboard control is there, nothing stands before it.
      assert.ok(await page.locator('#keyboard').isVisible());
      assert.equal(await page.getAttribute('#keyboard', 'aria-label'), 'Keyboard');
      await page.waitForFunction(() => window.Module && Module.calledRun);
      await waitPixel(page, 18, 12, '007900');  // the title, at once
      for (const [w, h] of [[390, 844], [844, 390]]) {
        await page.setViewportSize({ width: w, height: h });
        await page.waitForTimeout(200);
        const canvas = await box('#screen')(page), bar = await box('#bar')(page);
        assert.ok(Math.abs(canvas.width / canvas.height - 4 / 3) < 0.01, `shape at ${w}x${h}`);
        const beside = w > h;
        if (beside) {
          assert.ok(canvas.height >= h - 1, `as high as fits at ${w}x${h}: ${canvas.height}`);
          assert.ok(bar.x >= canvas.x + canvas.width - 1, 'the controls beside it');
        } else {
          assert.ok(canvas.width >= w - 1, `as wide as fits at ${w}x${h}: ${canvas.width}`);
          assert.ok(bar.y >= canvas.y + canvas.height - 1, 'the controls below it');
        }
        for (const id of ['#keyboard', '#escape', '#enter']) {
          const b = await box(id)(page);
          assert.ok(b && b.x >= 0 && b.y >= 0 && b.x + b.width <= w && b.y + b.height <= h, `${id} on screen`);
        }
      }
    } finally {
      await close();
    }
  });

  test('plays a whole game by aim and lift, the name typed through the Keyboard control above it; the recording replays natively', async () => {
    const { context, close } = await launch({ width: 390, height: 844, touch: true });
    try {
      await countLocks(context);
      await fakeViewport(context);
      const page = await open(context, server.url);
      const tap = lift;
      await waitPixel(page, 18, 12, '007900');
      await tap(page, 160, 100);  // the title: any tap
      await waitPixel(page, 10, 10, red);
      await tap(page, 40, 115);  // BOARD: the number is typed
      await typeText(page, '0002');
      await page.keyboard.press('Enter');
      await tap(page, 40, 75);  // SPEED twice: FAST
      await tap(page, 12, 75);
      await tap(page, 40, 95);  // LEVEL twice: EXPERT
      await tap(page, 40, 95);
      await waitPixel(page, 10, 90, red);
      await tap(page, 40, 15);  // PLAY
      await waitFor('the board', async () => (await pixel(page, 100, 100)) !== grey);
      // Pieces turned by taps, then MENU once the fire is out: the name prompt.
      for (const [x, y] of [[29, 16], [43, 16], [43, 30]]) await tap(page, x, y);
      await waitFor('the name prompt', async () => {
        if (await pixel(page, 100, 100) === '000000' && await pixel(page, 20, 100) === grey) return true;
        await tap(page, 270, 182);
        return false;
      }, 30000, 400);
      // The keyboard comes up over most of the screen: the picture with the name box, and
      // Enter, stay above it.
      await setSeenHeight(page, 300);
      await waitFor('the page above the keyboard', async () => {
        const boxes = [await box('#screen')(page), await box('#enter')(page)];
        return boxes.every(b => b.y >= 0 && b.y + b.height <= 300) || JSON.stringify(boxes);
      });
      assert.ok((await box('#screen')(page)).width >= 200, 'the picture smaller, not gone');
      await typeText(page, 'Tap');
      await page.keyboard.press('Enter');
      await setSeenHeight(page, 844);
      await waitPixel(page, 20, 100, '000000');  // the records table
      let entry;
      await waitFor('the entry stored', async () => {
        const bytes = await storedFile(page, 'TAVO1316.SCO');
        entry = bytes && table(bytes, expert, fast)[0];
        return (entry && entry.name === 'Tap       ') || entry;
      });
      assert.equal(entry.board, 2);
      assert.ok(entry.score > 0);
      await tap(page, 100, 100);  // leaves the table
      await waitPixel(page, 10, 10, red);  // the menu again, PLAY highlighted
      await tap(page, 40, 35);  // QUIT
      await ended(page, 0);
      assert.equal(await page.evaluate(() => window.pointerLocks), 0, 'no pointer lock for a touch');
      assert.deepEqual(page.errors, []);

      const file = join(work, 'phone.rec');
      await savedRecording(page, file);
      const replay = spawnSync(native, ['--headless', `--replay=${file}`], { cwd: work, encoding: 'latin1' });
      assert.equal(replay.status, 0, replay.stderr);
      assert.ok(replay.stdout.includes(`game 1: score ${entry.score}, blocks ${entry.blocks}, seconds ${entry.seconds}, board 0002`),
                replay.stdout);
    } finally {
      await close();
    }
  });
});

describe('the page on a phone, with /V', () => {
  test('types the mode number through the Keyboard control, Backspace and Enter included', async () => {
    const { context, close } = await launch({ width: 390, height: 844, touch: true });
    try {
      const page = await open(context, server.url, '?/V');
      await waitFor('the text screen', async () => (await pictureSize(page)).join('x') === '640x350');
      await typeText(page, 'z');
      await page.keyboard.press('Backspace');
      await page.keyboard.type('2');
      await page.tap('#enter');  // the on-screen Enter
      await waitFor('640 x 480', async () => (await pictureSize(page)).join('x') === '640x480');
      await waitPixel(page, 180, 60, '007900');  // the title board, in the larger mode
      assert.deepEqual(page.errors, []);
    } finally {
      await close();
    }
  });
});

describe('the page with a mouse', () => {
  test('points: a move highlights the button under it, a click acts at once and turns the piece under it; captured mid-game, it is relative again', async () => {
    const { context, close } = await launch();
    try {
      await countLocks(context);
      const page = await open(context, server.url);
      await waitPixel(page, 18, 12, '007900');
      const [tx, ty] = await at(page, 160, 100);
      await page.mouse.click(tx, ty);  // the title
      await waitPixel(page, 10, 10, red);
      const [hx, hy] = await at(page, 40, 55);
      await page.mouse.move(hx, hy, { steps: 4 });  // over HELP
      await waitPixel(page, 10, 50, red);
      assert.equal(await pixel(page, 10, 10), grey);
      const [rx, ry] = await at(page, 12, 135);
      await page.mouse.click(rx, ry);  // RECORDS: the table at once
      await waitPixel(page, 20, 100, '000000');
      // A click leaves the table; on PLAY it starts a game, where each click on a piece
      // turns exactly that piece: the first also selects it, four turns bring it back.
      await page.mouse.click(tx, ty);
      await waitPixel(page, 10, 130, red);
      // Board 0011, whose piece there shows each of its turns.
      for (const k of ['b', '0', '0', '1', '1', 'Enter']) await page.keyboard.press(k);
      const [px, py] = await at(page, 40, 15);
      await page.mouse.click(px, py);
      await waitFor('the board', async () => (await pixel(page, 100, 100)) !== grey);
      const bx = 8 + 14 * 8, by = 9 + 14 * 3;  // block (3, 8), far from the fire
      const [cx, cy] = await at(page, bx + 5, by + 6);
      const rest = () => picture(page, 8, 9 + 14 * 5, 224, 14 * 8);  // rows 5 to 12
      const restBefore = await rest();
      const block = () => picture(page, bx, by, 14, 14);
      const unselected = await block();
      await page.mouse.move(cx, cy);  // the move selects it
      await waitFor('the piece selected', async () => (await block()) !== unselected);
      const selected = await block();
      for (let i = 0; i < 4; i++) {
        const before = await block();
        await page.mouse.click(cx, cy);
        await waitFor(`the piece turned by click ${i + 1}`, async () => (await block()) !== before);
      }
      assert.equal(await block(), selected);
      assert.equal(await rest(), restBefore, 'the rows below it stayed');
      assert.equal(await page.evaluate(() => window.pointerLocks), 0);
      assert.equal(await page.evaluate(() => document.pointerLockElement), null);
      // Switched to captured mid-game, the mouse is the game's relative one again: the
      // click takes the pointer and turns nothing.
      await page.click('#mouse');
      const held = await block();
      await page.mouse.click(cx, cy);
      await waitFor('the pointer lock', () => page.evaluate(() => document.pointerLockElement?.id === 'screen'));
      assert.equal(await page.evaluate(() => window.pointerLocks), 1);
      assert.equal(await block(), held);
      assert.deepEqual(page.errors, []);
    } finally {
      await close();
    }
  });
});
