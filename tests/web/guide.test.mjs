// The player's guide lies beside the page, with the Super VGA section that the mode
// dialogue sends the player to.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { serve } from './lib.mjs';

test('the guide is served beside the page', async () => {
  const server = await serve();
  try {
    const response = await fetch(server.url.replace(/tavo\.html$/, 'TAVO!.DOC'));
    assert.equal(response.status, 200);
    const text = await response.text();
    assert.match(text, /^\s*8\. SUPER VGA$/m);
    assert.match(text, /--pointer=direct/);
  } finally {
    await server.close();
  }
});
