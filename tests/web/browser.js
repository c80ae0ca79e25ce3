// Shared by the browser tests and the browser benchmark: the page's server
// on a free port and a headless Chromium driven by puppeteer-core. Callers
// skip with the reason when browserUnavailable() says one.
'use strict';
const fs = require('fs');
const path = require('path');

const webDir = path.join(__dirname, '..', '..', 'web');
const publicDir = path.join(webDir, 'public');
const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';

function browserUnavailable() {
  if (!fs.existsSync(chromiumPath)) return `no Chromium at ${chromiumPath}`;
  if (!fs.existsSync(path.join(webDir, 'node_modules', 'puppeteer-core')))
    return 'puppeteer-core not installed (npm ci in web/)';
  if (!fs.existsSync(path.join(publicDir, 'engine', 'kestrix.wasm')))
    return 'the WebAssembly build is missing (scripts/build-wasm.sh)';
  return null;
}

// Starts the server and the browser; close() stops both.
async function openBrowser() {
  const puppeteer = require(path.join(webDir, 'node_modules', 'puppeteer-core'));
  const { serve } = require(path.join(webDir, 'server.js'));
  const server = await serve(publicDir, 0);
  const browser = await puppeteer.launch({
    executablePath: chromiumPath,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
  });
  const url = `http://127.0.0.1:${server.address().port}/`;
  const close = async () => {
    await browser.close();
    await new Promise((resolve) => server.close(resolve));
  };
  return { browser, server, url, close };
}

module.exports = { browserUnavailable, openBrowser, webDir, publicDir, chromiumPath };
