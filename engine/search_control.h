#pragma once

// How the command thread ends a search before it touches what the search
// owns (position, table, options, root list).

// Whether a search has been started and has not yet written its "bestmove".
bool SearchInProgress();

// Ends the running search, if any, and returns once its "bestmove" is written.
void StopSearchAndWait();

// Returns once the running search, if any, has ended by itself and answered.
void WaitForSearchEnd();
