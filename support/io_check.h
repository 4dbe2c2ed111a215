#pragma once
// The runtime's I/O check after a file operation: a pending I/O result ends the program with
// that run-time error and one line, "<error text>: <file>", with the step that failed after it
// in parentheses when one is given ("disk read error: main.pcx (palette)").
#include <string_view>

void CheckIOResult(std::string_view file, std::string_view step = {});
