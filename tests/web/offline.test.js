// Once loaded, the page plays without its server: the service worker serves
// the page, the bundle and the engine from its cache, with the isolation
// headers that keep the page cross-origin isolated.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const { browserUnavailable, openBrowser } = require('./browser.js');
const P = require('./page.js');

test('the page and the engine work offline once loaded', { skip: browserUnavailable() || false, timeout: 180000 }, async () => {
  const { browser, server, url, close } = await openBrowser();
  try {
    const { page, errors } = await P.openPage(browser, url);
    await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller, { timeout: 60000 });
    const cached = await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      const names = await caches.keys();
      const keys = [];
      for (const name of names) for (const r of await (await caches.open(name)).keys()) keys.push(new URL(r.url).pathname);
      return keys;
    });
    for (const file of ['/', '/app.js', '/app.css', '/engine/uci-worker.js', '/engine/kestrix.js', '/engine/kestrix.wasm'])
      assert.ok(cached.includes(file), `${file} cached: ${cached.join(' ')}`);

    server.closeAllConnections();
    await new Promise((resolve) => server.close(resolve));
    await page.reload();
    await page.waitForFunction(() => !document.getElementById('new-game').disabled, { timeout: 60000 });
    assert.strictEqual(await page.evaluate(() => crossOriginIsolated), true, 'still cross-origin isolated offline');
    // The engine answers from the cache: it plays a reply.
    await P.newGame(page, { side: 'white', strength: 'classic', time: 'movetime:500' });
    await P.playMove(page, 'e2e4', 'white', false);
    await page.waitForFunction(() => document.getElementById('moves').dataset.uci.split(' ').length === 2, { timeout: 30000 });
    const moves = await P.readMoves(page);
    P.replay(moves);
    // The unreachable server makes the browser log failed fetches; nothing else.
    assert.deepStrictEqual(errors.filter((e) => !/ERR_CONNECTION_REFUSED|Failed to load resource|Failed to fetch/.test(e)), []);
  } finally {
    await close().catch(() => {});
  }
});
