/*
 * Points en passant lookups at entries 772 to 779, by file.
 */
#include "core/position_key.h"

const uint64_t* ZobEnPassant = &PolyGlotRandoms[772];
