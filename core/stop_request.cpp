/*
 * Keeps the process's stop request in two atomics, a flag and a signal number, which RequestStop
 * sets for handlers and code alike. InstallStopSignals ties the system's signals or console events
 * to it.
 */
#include "core/stop_request.h"

#include <atomic>
#include <csignal>

#ifdef _WIN32
#include <windows.h>
#endif

namespace planset {
namespace {

std::atomic<bool> requested{false};
std::atomic<int> requestSignal{0};
void (*notify)(int) = nullptr;

extern "C" void OnStopSignal(int signal) {
  RequestStop(signal);
  if (notify != nullptr) notify(signal);
}

#ifdef _WIN32
BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      OnStopSignal(SIGINT);
      return TRUE;
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // These events count as SIGTERM, so StopExitStatus gives 143 for them.
      OnStopSignal(SIGTERM);
      return TRUE;
    default:
      return FALSE;
  }
}
#endif

}  // namespace

void RequestStop(int signal) {
  // The number is stored before the flag, so a reader that sees the flag raised does not find the
  // number still unset.
  requestSignal.store(signal);
  requested.store(true);
}

bool StopRequested() { return requested.load(); }
const std::atomic<bool>& StopRequestFlag() { return requested; }
int StopSignal() { return requestSignal.load(); }

void ClearStopRequest() {
  requested.store(false);
  requestSignal.store(0);
}

void InstallStopSignals(void (*onRequest)(int signal)) {
  // Set before the handlers are installed, so that the first signal already finds it.
  notify = onRequest;
#ifdef _WIN32
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting call returns and the run looks
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
#endif
}

int StopExitStatus() {
  int sig = StopSignal();
  return sig > 0 ? 128 + sig : 1;
}

}  // namespace planset
