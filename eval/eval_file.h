#pragma once

// Which evaluation Search Modern uses: the net built into the engine, one
// read from a file, or its hand-written evaluation.

#include <string>

#include "eval/net.h"

inline constexpr char InternalNetName[] = "<internal>";
inline constexpr char HandwrittenEvalName[] = "<handwritten>";
// What Search Modern evaluates with until told otherwise.
inline constexpr const char* DefaultEvalName = InternalNetName;

// The net in use; null for the hand-written evaluation.
const Net* ModernNet();

// Switches to value's evaluation: one of the names above (an empty value
// is the built-in net), otherwise the path of a net file. False with the
// reason when that cannot be read; the evaluation in use stays.
bool UseEvalFile(const std::string& value, std::string& reason);
