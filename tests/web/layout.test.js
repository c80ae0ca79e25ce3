// The page on a phone: at 390×844 the whole board is on screen, square, and
// nothing makes the page scroll sideways.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const { browserUnavailable, openBrowser } = require('./browser.js');
const P = require('./page.js');

test('the board fits a 390 px wide phone screen', { skip: browserUnavailable() || false, timeout: 120000 }, async () => {
  const { browser, url, close } = await openBrowser();
  try {
    const { page, errors } = await P.openPage(browser, url, { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
    const m = await page.evaluate(() => {
      const r = document.querySelector('#board cg-board').getBoundingClientRect();
      return { left: r.left, right: r.right, width: r.width, height: r.height, viewport: window.innerWidth, scroll: document.documentElement.scrollWidth };
    });
    assert.ok(m.left >= 0 && m.right <= m.viewport, `board from ${m.left} to ${m.right} in a ${m.viewport} px viewport`);
    assert.ok(m.width >= 0.85 * m.viewport, `the board uses the width: ${m.width} px of ${m.viewport}`);
    assert.ok(Math.abs(m.width - m.height) < 1, `a square board: ${m.width}×${m.height}`);
    assert.ok(m.scroll <= m.viewport, `no sideways scrolling: content ${m.scroll} px wide`);
    assert.deepStrictEqual(errors, []);
  } finally {
    await close();
  }
});
