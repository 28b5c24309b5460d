#pragma once

#include <span>

namespace ombrel {

// Whether the command line asks for the smoke run: "--smoke" anywhere in
// the arguments after the program name joined by single spaces, as a
// case-sensitive substring ("--smokey" counts too).
bool smokeRequested(std::span<char* const> arguments);

// Builds the laboratory: the controller, the main window and its controls,
// the parameter page; shows the window and starts the 16 ms timer. Raises
// the first failure.
void startUp();

// The program once the toolkit runs: enters the executable's folder, reads
// the smoke switch, starts up and runs the message loop. Returns the exit
// code: 0 after the window closed, 1 after a failure at start-up (shown in
// a box titled "VESK OMBREL 启动失败").
int laboratory(std::span<char* const> arguments);

} // namespace ombrel
