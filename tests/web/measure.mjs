// The CPU the web page costs at rest, as Chromium counts it (the page's main-thread task
// time, from the DevTools protocol's Performance.getMetrics) and as the system counts it
// (the CPU time of all the browser's processes). Run by scripts/measure-page.sh.
//   node tests/web/measure.mjs [SECONDS]
import { readdirSync, readFileSync } from 'node:fs';
import { keys, launch, open, serve, waitPixel } from './lib.mjs';

const seconds = Number(process.argv[2] || 10);
const hz = 100;  // USER_HZ of /proc/PID/stat on Linux

// The CPU time in seconds of every process whose command line names the profile.
function processSeconds(profile) {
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

async function measure(label, page, profile) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const task = async () => (await cdp.send('Performance.getMetrics')).metrics.find(m => m.name === 'TaskDuration').value;
  const t0 = await task(), p0 = processSeconds(profile), w0 = Date.now();
  await page.waitForTimeout(seconds * 1000);
  const t1 = await task(), p1 = processSeconds(profile), w1 = Date.now();
  const wall = (w1 - w0) / 1000;
  console.log(`${label.padEnd(24)} page main thread ${(100 * (t1 - t0) / wall).toFixed(2).padStart(5)}% of a core   ` +
              `all browser processes ${(100 * (p1 - p0) / wall).toFixed(2).padStart(5)}%   (${wall.toFixed(1)} s)`);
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
} finally {
  await close();
  await server.close();
}
