// The engine in a Web Worker: each message the page posts is one UCI
// command line, and each line the engine prints comes back as one message,
// without its newline. Lines posted while the engine loads wait their turn.
// "uci-worker.js?bench" runs the command-line benchmark instead ("kestrix
// bench"), and the worker closes when the engine ends ("quit").
'use strict';

const here = self.location.href;
const waiting = [];
let running = false;
let ended = false;

function send(line) {
  self.Module.ccall('kestrix_command', null, ['string'], [line]);
}

self.Module = {
  arguments: new URL(here).searchParams.has('bench') ? ['bench'] : [],
  print: (line) => self.postMessage(line),
  printErr: (line) => console.warn(line),
  // The engine's threads load the engine's script, not this one.
  mainScriptUrlOrBlob: new URL('kestrix.js', here).href,
  onRuntimeInitialized() {
    running = true;
    for (const line of waiting.splice(0)) send(line);
  },
  onExit() {
    ended = true;
    self.close();
  },
};

self.onmessage = (event) => {
  if (typeof event.data !== 'string' || ended) return;
  if (running) send(event.data);
  else waiting.push(event.data);
};

importScripts(new URL('kestrix.js', here).href);

// At exit the runtime terminates its threads' workers one by one, then
// onExit closes this worker in the same task. Chromium then sometimes never
// finishes closing it (a worker in three or four, at any Threads): it stays,
// with its memory, after the engine has ended. close() alone ends the
// threads' workers with their parent, every time.
PThread.terminateAllThreads = () => {};
