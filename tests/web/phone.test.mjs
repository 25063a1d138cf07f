// The page on a phone: every control large enough and on screen upright and sideways, a
// finger that aims and lifts (through the browser's protocol, as a real finger's touches
// come), the magnifier while it aims, Left and Right for the records table.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { ended, launch, open, picture, pixel, serve, waitFor, waitPixel } from './lib.mjs';

const grey = '797979', red = 'A21414';
const sizes = [[360, 640], [640, 360], [430, 932], [932, 430]];

let server;
before(async () => { server = await serve(); });
after(async () => { await server.close(); });

// The page's controls that are shown now, with their boxes.
async function controls(page) {
  return page.evaluate(() => [...document.querySelectorAll('button, select, label')]
    .filter(e => e.getClientRects().length && getComputedStyle(e).visibility !== 'hidden')
    .map(e => {
      const r = e.getBoundingClientRect();
      return { name: e.id || e.textContent.trim(), x: r.x, y: r.y, w: r.width, h: r.height };
    }));
}
function assertFit(found, w, h, what) {
  assert.ok(found.length > 0, what);
  for (const c of found) {
    assert.ok(c.w >= 44 && c.h >= 44, `${c.name} ${c.w}x${c.h} ${what}`);
    assert.ok(c.x >= 0 && c.y >= 0 && c.x + c.w <= w + 0.5 && c.y + c.h <= h + 0.5,
              `${c.name} at ${c.x},${c.y} ${c.w}x${c.h} inside ${w}x${h} ${what}`);
  }
}

// Touches through the DevTools protocol: touchStart, touchMove, touchEnd, touchCancel
// with the fingers down after each, at picture pixels (or page places, with page: true).
async function fingers(page) {
  const cdp = await page.context().newCDPSession(page);
  const place = ([x, y]) => page.evaluate(([x, y]) => {
    const r = Module.page.canvas.getBoundingClientRect(), p = Module.page.picture;
    return [r.left + (x + 0.5) * r.width / p.width, r.top + (y + 0.5) * r.height / p.height];
  }, [x, y]);
  const send = async (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: await Promise.all(points.map(async ([at, id]) => {
      const [x, y] = at.page ? at.page : await place(at);
      return { x, y, id };
    })) });
  return {
    down: (at, others = []) => send('touchStart', [...others, [at, 1]]),
    second: (first, at) => send('touchStart', [[first, 1], [at, 2]]),
    move: at => send('touchMove', [[at, 1]]),
    up: () => send('touchEnd', []),
    cancel: () => send('touchCancel', []),
    tap: async at => { await send('touchStart', [[at, 1]]); await send('touchEnd', []); },
  };
}

// On a phone of w x h, from the title by a tap to the menu; then play(page, fingers).
async function fromMenu(w, h, play) {
  const { context, close } = await launch({ width: w, height: h, touch: true });
  try {
    const page = await open(context, server.url);
    const touch = await fingers(page);
    await waitPixel(page, 18, 12, '007900');
    await touch.tap([160, 100]);
    await waitPixel(page, 10, 10, red);
    await play(page, touch);
    assert.deepEqual(page.errors, []);
  } finally {
    await close();
  }
}
const magnifier = page => page.evaluate(() => {
  const m = document.getElementById('magnifier');
  const r = m.getBoundingClientRect();
  return { shown: !m.hidden && r.width > 0, hidden: m.getAttribute('aria-hidden'), x: r.x, y: r.y, w: r.width, h: r.height };
});

// Waits until what shown() reads of the picture stays the same while the program waits a
// few times: what it draws at once is all drawn. Returns that.
async function steady(page, shown = () => picture(page)) {
  const waits = () => page.evaluate(() => Module.page.waits);
  let last = await shown(), since = await waits();
  await waitFor('the picture drawn', async () => {
    const now = await shown(), w = await waits();
    if (now !== last) [last, since] = [now, w];
    return w >= since + 3;
  });
  return last;
}

describe('the page on a phone', () => {
  test('fits every control, 44 pixels or more, on screen upright and sideways', async () => {
    const { context, close } = await launch({ width: 360, height: 640, touch: true });
    try {
      const page = await open(context, server.url);
      await waitPixel(page, 18, 12, '007900');
      for (const [w, h] of sizes) {
        await page.setViewportSize({ width: w, height: h });
        await waitFor(`the layout at ${w}x${h}`, () => page.evaluate(([w, h]) => innerWidth === w && innerHeight === h, [w, h]));
        const at = `at ${w}x${h}`;
        assertFit(await controls(page), w, h, at);
        assert.deepEqual(await page.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.scrollHeight]),
                         [w, h], `nothing to scroll ${at}`);
        for (const name of ['Left', 'Right']) assert.ok(await page.getByRole('button', { name, exact: true }).isVisible(), `${name} ${at}`);
        const canvas = await page.locator('#screen').boundingBox(), bar = await page.locator('#bar').boundingBox();
        if (h > w) {
          assert.ok(canvas.y <= 0.5 && canvas.width >= w - 1, `the picture at the top ${at}: ${JSON.stringify(canvas)}`);
          assert.ok(Math.abs(bar.y - (canvas.y + canvas.height)) <= 1, `the controls right beneath ${at}`);
        }
        // The rarer settings behind the menu button, all on screen too.
        await page.tap('#more');
        assertFit((await controls(page)).filter(c => c.name !== 'more'), w, h, `with the settings open ${at}`);
        await page.tap('#close-settings');
        await page.tap('#how');
        const text = await page.locator('#rules-text').innerText();
        assert.match(text, /slide the finger to the right one before you lift/);
        assert.match(text, /magnifier/);
        assertFit((await controls(page)).filter(c => c.name === 'Close' && c.y > 0), w, h, `the rules' Close ${at}`);
        await page.tap('#rules button');
        await waitFor('the rules closed', async () => !(await page.locator('#rules').isVisible()));
      }
      // At the end, with the run's recording and a new start offered, too.
      await page.keyboard.press('x');
      await waitPixel(page, 10, 10, red);
      await page.keyboard.press('q');
      await ended(page, 0);
      await page.locator('#again').waitFor();
      for (const [w, h] of sizes) {
        await page.setViewportSize({ width: w, height: h });
        await waitFor(`the layout at ${w}x${h}`, () => page.evaluate(([w, h]) => innerWidth === w && innerHeight === h, [w, h]));
        assertFit(await controls(page), w, h, `at the end at ${w}x${h}`);
      }
      assert.deepEqual(page.errors, []);
    } finally {
      await close();
    }
  });

  test('a finger aims while down and only the piece under it where it lifts turns; the magnifier shows meanwhile', () =>
    fromMenu(360, 640, async (page, touch) => {
      // Board 0011, far from the fire: blocks A and B side by side, and P to park the
      // selection on, by a finger that slides off.
      for (const k of ['b', '0', '0', '1', '1', 'Enter']) await page.keyboard.press(k);
      await touch.tap([40, 15]);  // PLAY
      await waitFor('the board', async () => (await pixel(page, 100, 100)) !== grey);
      const block = (row, col) => [8 + 14 * col, 9 + 14 * row];
      const centre = ([x, y]) => [x + 6, y + 6];
      const A = block(3, 8), B = block(3, 9), P = block(6, 12);
      const look = ([x, y]) => picture(page, x, y, 14, 14);
      const looks = async () => JSON.stringify([await look(A), await look(B), await look(P)]);
      const idle = {};
      [idle.A, idle.B, idle.P] = JSON.parse(await steady(page, looks));  // the board drawn
      // Off the picture: below it upright, left of it sideways.
      const off = {};
      const placeOff = async () => {
        const r = await page.locator('#screen').boundingBox(), [ax, ay] = centre(A);
        off.page = r.x > 20 ? [r.x / 2, r.y + (ay + 0.5) * r.height / 200]
                            : [r.x + (ax + 0.5) * r.width / 320, r.y + r.height + 30];
      };
      await placeOff();
      const aim = async (name, at) => {
        await touch.move(centre(at));
        await waitFor(`${name} selected`, async () => (await look(at)) !== idle[name]);
      };
      // Parks the selection on P, and only then looks at A and B.
      const park = async () => {
        await touch.down(centre(P));
        await waitFor('P selected', async () => (await look(P)) !== idle.P);
        await touch.move(off);
        await touch.up();
        return { A: await look(A) !== idle.A, B: await look(B) !== idle.B };
      };
      // The game takes pointing once it runs: until then the finger wiggles on P.
      await touch.down(centre(P));
      let wiggle = 0;
      await waitFor('the game taking the finger', async () => {
        if ((await look(P)) !== idle.P) return true;
        await touch.move([P[0] + 5 + (++wiggle % 2), P[1] + 6]);
        return false;
      });
      await touch.move(off);
      await touch.up();
      const cases = [
        ['down on A, lift on A', async () => { await touch.up(); }, { A: true, B: false }],
        ['down on A, move to B, lift on B', async () => { await aim('B', B); await touch.up(); }, { A: false, B: true }],
        ['down on A, slide off the picture, lift', async () => { await touch.move(off); await touch.up(); }, { A: false, B: false }],
        ['down on A, a second finger, lift', async () => { await touch.second(centre(A), centre(B)); await touch.up(); }, { A: false, B: false }],
        ['down on A, the touch cancelled', async () => { await touch.cancel(); }, { A: false, B: false }],
      ];
      for (const [w, h] of [[360, 640], [932, 430]]) {
        await page.setViewportSize({ width: w, height: h });
        await waitFor(`the picture laid out at ${w}x${h}`, async () => {
          const r = await page.locator('#screen').boundingBox();
          return Math.abs(w > h ? r.height - h : r.width - w) <= 1;
        });
        await placeOff();
        for (const [what, rest, turned] of cases) {
          await touch.down(centre(A));
          await waitFor(`A selected (${what} at ${w}x${h})`, async () => (await look(A)) !== idle.A);

          const lens = await magnifier(page);
          assert.ok(lens.shown && lens.hidden === 'true', `the magnifier while aiming (${what} at ${w}x${h})`);
          assert.ok(lens.w >= 100, `a magnifier of ${lens.w} pixels`);
          const [fx, fy] = await page.evaluate(([x, y]) => {
            const r = Module.page.canvas.getBoundingClientRect(), p = Module.page.picture;
            return [r.left + (x + 0.5) * r.width / p.width, r.top + (y + 0.5) * r.height / p.height];
          }, centre(A));
          assert.ok(fx < lens.x || fx > lens.x + lens.w || fy < lens.y || fy > lens.y + lens.h, 'clear of the finger');
          await rest();
          assert.equal((await magnifier(page)).shown, false, `no magnifier after (${what})`);
          assert.deepEqual(await park(), turned, `${what} at ${w}x${h}`);
          for (const name of ['A', 'B']) if (turned[name]) idle[name] = await look(name === 'A' ? A : B);
        }
      }
    }));

  test('Right and Left scroll the records table', () =>
    fromMenu(640, 360, async (page, touch) => {
      await touch.tap([12, 135]);  // RECORDS
      await waitPixel(page, 20, 100, '000000');
      const first = await steady(page);  // the whole table
      await page.tap('#right');
      await waitFor('the table scrolled', async () => (await picture(page)) !== first);
      await page.tap('#left');
      await waitFor('the table back', async () => (await picture(page)) === first);
    }));
});
