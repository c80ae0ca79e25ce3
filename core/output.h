#pragma once

// The engine's only way to standard output. Each call writes its text whole
// and flushes, under one lock, so lines of different threads never mix.

#include <string>

// Writes text followed by a newline.
void WriteLine(const std::string& text);

// Writes text as it is (prompts, or several lines composed beforehand).
void WriteText(const std::string& text);

// Tests can capture the output instead of writing it; nullptr restores stdout.
void SetOutputCapture(std::string* capture);
