#pragma once

// "kestrix datagen": Search Modern plays itself on every core, one game per
// thread with a table of its own, and every quiet position of its games is
// written as a training record with the search's score and the game's
// result. Given endgame tables, a game they cover ends with their verdict.

#include <string>
#include <vector>

// The arguments after "datagen"; returns the process's exit status.
int RunDatagen(const std::vector<std::string>& args);
