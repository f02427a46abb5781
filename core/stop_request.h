// A request to stop the running run, from the operator's interrupt (Ctrl+C),
// a termination request (the session manager at log-out, kill) or a hang-up.
//
// The bulk runs ask StopRequested() before each file: a run that is told to
// stop finishes or abandons the file it is at (never leaving it half
// replaced), removes its temporary files and ends with RunEnd::kInterrupted,
// saying which files it did and which it did not reach.
#pragma once

#include <atomic>

namespace planset {

// Sets the request; safe to call from a signal handler. `signal` is the
// signal's number (SIGINT, SIGTERM, SIGHUP), 0 for a request from code.
void RequestStop(int signal);
bool StopRequested();
// The request itself, for code that polls a flag (the archive check's
// reading threads).
const std::atomic<bool>& StopRequestFlag();
// The signal of the request; 0 when none or from code.
int StopSignal();
// Takes the request back (tests, a window that starts a new run).
void ClearStopRequest();

// Makes SIGINT, SIGTERM and SIGHUP (the console's Ctrl+C, Ctrl+Break and
// close events on Windows) set the request instead of ending the process.
// `onRequest`, when given, is also called from the handler, so it may do
// only what a signal handler may (write to a pipe, say).
void InstallStopSignals(void (*onRequest)(int signal) = nullptr);

// The exit status for a process ended by the request: 128 + the signal's
// number (130 for SIGINT, 143 for SIGTERM), 1 for a request from code.
int StopExitStatus();

}  // namespace planset
