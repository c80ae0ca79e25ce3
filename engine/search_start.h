#pragma once

// Starts one search on currentPosition under the current limits.
void Start();
