// The program-wide exit request: how the logic tells the program to end, and with which exit
// status, while the event loop (or start-up) is running.
//
// RequestProgramExit records the request and, when an application object exists, asks its event
// loop to stop once the current event has been handled (QCoreApplication::exit). The main block
// must therefore look at ProgramExitRequested() twice: before it starts the event loop (a request
// made during start-up or while the first window is shown is not seen by a loop that is not yet
// running) and after the loop returns; in both cases it runs the clean-up steps and returns
// ProgramExitCode() from main. Code that goes on after a call that may end the program (a
// connect, the user verification) checks ProgramExitRequested() and stops what it was doing.
//
// The first non-zero code is kept: a later request cannot turn a failure into success.
#pragma once

namespace dumpvakt {

void RequestProgramExit(int exitCode);
bool ProgramExitRequested();
// The status the program ends with: 0 unless a request gave another.
int ProgramExitCode();

// Forgets any request. The program never calls it; tests use it to begin a fresh run.
void ResetProgramExit();

}  // namespace dumpvakt
