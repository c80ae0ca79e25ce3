#pragma once

// Brings the engine to its ready state: banner, tables, worker threads, start
// values, start position, option defaults.
void StartUp();

// Ends any search (it still answers "bestmove") and joins the worker threads.
// Safe to call more than once.
void ShutDown();
