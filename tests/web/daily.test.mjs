// The board of the day on the page, on a clock the test sets: the day's date and board, the
// time to the next one in the player's zone, the control that types the board at the menu,
// and the share line of a game on it.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { keys, launch, menu, nameAndTable, open, pixel, grey, serve, storedFile, table, waitFor,
         waitPixel } from './lib.mjs';

const expert = 2, fast = 2;

let server;
before(async () => { server = await serve(); });
after(async () => { await server.close(); });

// 2026-12-26 21:30 UTC: 01:00 in Berlin is the next board's start, two and a half hours on.
const evening = Date.UTC(2026, 11, 26, 21, 30);

describe('the board of the day', () => {
  test('is set by the control at the menu only, and a game on it offers its share line', async () => {
    const { context, close } = await launch({ timezoneId: 'Europe/Berlin', locale: 'en-GB' });
    try {
      const page = await open(context, server.url);
      await page.evaluate(at => {
        Module.page.now = () => at;
        Module.page.showDaily();
      }, evening);
      assert.equal(await page.textContent('#daily-info'), '2026-12-26: 4479; the next at 01:00, in 2 h 30 min');

      // On the title screen nothing is typed.
      await waitPixel(page, 18, 12, '007900');
      await page.click('#daily');
      assert.match(await page.textContent('#note'), /at the menu/);
      await waitPixel(page, 18, 12, '007900');

      await menu(page);
      await page.click('#daily');
      assert.match(await page.textContent('#note'), /2026-12-26, 4479, is set/);
      // Fast and expert, whose fire dies within seconds; the board stays the day's.
      await keys(page, 's', 's', 'l', 'l', 'p');
      await waitFor('the name prompt', async () => {
        if (await pixel(page, 100, 100) === '000000' && await pixel(page, 20, 100) === grey) return true;
        await keys(page, 'm');
        return false;
      }, 30000, 400);
      await nameAndTable(page, 'D', 'a', 'y');
      const entry = table(await storedFile(page, 'TAVO1316.SCO'), expert, fast)[0];
      assert.equal(entry.board, 4479);
      assert.equal(await page.isVisible('#share'), true);
      assert.equal(await page.evaluate(() => Module.page.shareLine),
                   `TAVO! board of the day 2026-12-26: ${entry.score.toLocaleString('en-US')} (16x13 fast expert)`);

      // Back at the menu with the day's number shown (not RANDOM), the control types B twice:
      // the next game is on the day's board again.
      await keys(page, 'Enter');
      await waitPixel(page, 10, 10, 'A21414');
      await page.evaluate(() => { Module.page.shareLine = ''; });
      await page.click('#daily');
      assert.match(await page.textContent('#note'), /is set/);
      await keys(page, 'p');
      await waitFor('the end of a game on the day\'s board', async () => {
        if (await page.evaluate(() => Module.page.shareLine)) return true;
        await keys(page, 'm');
        return false;
      }, 30000, 400);
      assert.deepEqual(page.errors, []);
    } finally {
      await close();
    }
  });
});
