// The program: start-up, the frame loop with demos, traces and screenshots,
// and shut-down. Returns the process's exit code.
#pragma once

int RunProgram(int argc, const char* const* argv);
