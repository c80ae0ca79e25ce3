// One clock for all the engine's threads in the browser, linked with
// --js-library. Each thread is a worker whose performance.now() counts from
// its own start; emscripten's correction for that is off by a message's
// delay, enough for a search's "time" to come out negative when one thread
// starts the watch and another reads it. Counted from the epoch through each
// worker's timeOrigin, every thread reads the same time.
mergeInto(LibraryManager.library, {
  emscripten_get_now: ';_emscripten_get_now = () => performance.timeOrigin + performance.now();\n',
});
