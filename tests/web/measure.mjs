// The CPU the web page costs at rest and in a game, as Chromium counts it (the page's main-thread task
// time, from the DevTools protocol's Performance.getMetrics) and as the system counts it
// (the CPU time of all the browser's processes). Run by scripts/measure-page.sh.
//   node tests/web/measure.mjs [SECONDS]
import { cpuShare, keys, launch, open, pictureSize, serve, waitFor, waitPixel } from './lib.mjs';

const seconds = Number(process.argv[2] || 10);

async function measure(label, page, profile) {
  const { task, processes, wall } = await cpuShare(page, profile, seconds);
  console.log(`${label.padEnd(18)} page main thread ${task.toFixed(2).padStart(5)}% of a core   ` +
              `all browser processes ${processes.toFixed(2).padStart(5)}%   (${wall.toFixed(1)} s)`);
}

const server = await serve();
const { context, close, profile } = await launch();
try {
  const page = await open(context, server.url);
  await waitPixel(page, 18, 12, '007900');
  await measure('title board burning', page, profile);
  await keys(page, 'x');
  await waitPixel(page, 10, 10, 'A21414');
  await page.waitForTimeout(1000);
  await measure('menu', page, profile);

  // A slow game (board 0002) with the run kept every 2 s: what a kept point costs the
  // program, against the 16.7 ms of a frame.
  await keys(page, 'b', '0', '0', '0', '2', 'Enter', 'p');
  await page.evaluate(() => Object.assign(Module.page.keeping, { count: 0, ms: 0, max: 0 }));
  await measure('a game, kept', page, profile);
  const k = await page.evaluate(() => Module.page.keeping);
  console.log(`${'kept points'.padEnd(18)} ${k.count}, ${(k.ms / Math.max(1, k.count)).toFixed(2)} ms ` +
              `each, at most ${k.max.toFixed(2)} ms; the last ${k.bytes} bytes`);
  await keys(page, 'p', 'm', 'q');  // a run that ended: the next page starts afresh
  await waitFor('the end', () => page.evaluate(() => Module.page.status === 0));
  await page.close();

  // The same menu in 1280 x 1024, chosen in the mode dialogue.
  const large = await open(context, server.url, '?/V');
  await waitFor('the mode dialogue', async () => (await pictureSize(large)).join('x') === '640x350');
  // Its prompt, lit on the text screen's 14th line, before the choice is typed.
  await waitFor('the prompt', () => large.evaluate(() => {
    const d = Module.page.picture.getContext('2d').getImageData(0, 13 * 14, 640, 14).data;
    let n = 0;
    for (let i = 0; i < d.length; i += 4) n += d[i] === 0xAA;
    return n > 100;
  }));
  await keys(large, '5', 'Enter');
  await waitFor('1280 x 1024', async () => (await pictureSize(large)).join('x') === '1280x1024');
  await large.waitForTimeout(1000);
  await keys(large, 'x');
  await large.waitForTimeout(2000);
  await measure('menu in 1280x1024', large, profile);
} finally {
  await close();
  await server.close();
}
