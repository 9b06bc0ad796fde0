// SIGTERM and SIGHUP turned into a close request of the main window through a pipe the event loop watches.
#include "app/close_signals.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#endif

namespace tarvelin {

#ifdef _WIN32

void closeOnTerminationSignals(QWidget&) {}

#else

namespace {

// How often the close request is repeated while something holds it up (a dialog, a run).
constexpr int kRetryMs = 50;

// The pipe between the signal handler and the event loop, made once for the process.
int signalPipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int) {
  const int saved = errno;
  const char byte = 1;
  // A full pipe already holds a request: the byte may be dropped.
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
  errno = saved;
}

bool makePipe() {
  if (signalPipe[0] >= 0) return true;
  int fds[2];
  if (::pipe(fds) != 0) return false;
  for (int fd : fds) {
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  signalPipe[0] = fds[0];
  signalPipe[1] = fds[1];
  return true;
}

// Installs the handler for `signal` unless the signal was ignored when the program started.
void handle(int signal) {
  struct sigaction current {};
  if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signal, &action, nullptr);
}

// One step of the close: the other windows and dialogs go first, and the window itself is asked only at a
// later step, once none was left to close (so that a dialog's caller has gone on from it), nothing modal is
// open and the window is enabled (the help window disables it). True once the window has closed.
bool closeStep(QWidget& window) {
  if (!window.isVisible()) return true;
  bool closedOther = false;
  for (QWidget* other : QApplication::topLevelWidgets()) {
    if (other == &window || !other->isVisible()) continue;
    if (auto* dialog = qobject_cast<QDialog*>(other))
      dialog->reject();
    else
      other->close();
    closedOther = true;
  }
  if (!closedOther && !QApplication::activeModalWidget() && window.isEnabled()) window.close();
  return !window.isVisible();
}

}  // namespace

void closeOnTerminationSignals(QWidget& window) {
  if (!makePipe()) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
  auto* retry = new QTimer(&window);
  retry->setInterval(kRetryMs);
  QObject::connect(retry, &QTimer::timeout, &window, [&window, retry] {
    if (closeStep(window)) retry->stop();
  });
  QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window, retry] {
    char bytes[64];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    if (!closeStep(window)) retry->start();
  });
  handle(SIGTERM);
  handle(SIGHUP);
}

#endif

}  // namespace tarvelin
