// Bundles the page's code into public/app.js and its styles, chessground's
// board and pieces included, into public/app.css.
//   node build.js
'use strict';
const path = require('path');
const esbuild = require('esbuild');

const here = __dirname;
const options = {
  entryPoints: { app: path.join(here, 'src', 'main.js'), 'app-style': path.join(here, 'src', 'style.css') },
  bundle: true,
  minify: true,
  format: 'iife',
  target: ['chrome100', 'firefox100', 'safari15'],
  outdir: path.join(here, 'public'),
  entryNames: '[name]',
  logLevel: 'warning',
};

async function main() {
  // CSS goes to app.css: an entry named "app" for it would collide with app.js.
  const result = await esbuild.build({ ...options, write: false });
  const fs = require('fs');
  for (const file of result.outputFiles) {
    const name = path.basename(file.path) === 'app-style.css' ? 'app.css' : path.basename(file.path);
    fs.writeFileSync(path.join(options.outdir, name), file.contents);
  }
  console.log(`bundled ${result.outputFiles.map((f) => f.contents.length).join(' + ')} bytes into public/app.js and public/app.css`);
}

main().catch((e) => {
  console.error(e.message);
  process.exit(1);
});
