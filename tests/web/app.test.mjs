// The page as an app: installable, played with no network, updated only when the player
// takes the new version between games.
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { keys, launch, menu, nameAndTable, open, pagePath, playToName, serve, storedFile,
         waitFor } from './lib.mjs';

const folder = dirname(pagePath);
// The files of the folder, as its service worker lists them.
const files = JSON.parse(/const files = (\[.*\]);/.exec(readFileSync(join(folder, 'sw.js'), 'latin1'))[1]
  .replace(/'/g, '"'));

let work;
before(() => { work = mkdtempSync(join(tmpdir(), 'tavo-app-test-')); });
after(() => rmSync(work, { recursive: true, force: true }));

// Waits until the page's service worker has kept the folder and answers the page.
async function kept(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await waitFor('the service worker', () => page.evaluate(() => !!navigator.serviceWorker.controller));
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
      writeFileSync(join(root, 'tavo.html'), html.replace('<title>TAVO!</title>', '<title>TAVO! 2</title>'), 'latin1');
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
      assert.equal(await page.title(), 'TAVO!');  // the running page was never replaced

      await Promise.all([page.waitForEvent('load'), page.click('#update')]);
      await page.waitForFunction(() => window.Module && Module.calledRun);
      assert.equal(await page.title(), 'TAVO! 2');
      await page.reload();
      await page.waitForFunction(() => window.Module && Module.calledRun);
      assert.equal(await page.title(), 'TAVO! 2');
      assert.equal(await page.isHidden('#update'), true);
      // What the page keeps outlasts the update.
      assert.ok(await storedFile(page, 'TAVO1316.SCO'));
      assert.deepEqual(page.errors, []);
    } finally {
      await close();
      await server.close();
    }
  });
});
