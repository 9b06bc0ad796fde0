// The window closed by the signals of a logout or a shutdown (SIGTERM, SIGHUP) as its close button closes it,
// so that the settings changed since the start are saved.
#pragma once

class QWidget;

namespace tarvelin {

// From now on SIGTERM and SIGHUP (unless ignored when the program started, as under nohup) ask `window` to
// close as a close request does: the program's other windows and open dialogs are closed first (a modal
// dialog ends as its Cancel would), a run is cancelled and the window closes once it has ended, and the
// settings are saved by the window's own close. The request is repeated until the window has closed, so that
// a message box shown on the way does not hold it up. The handler only writes a byte into a pipe; the
// window's event loop does the rest. Nothing happens on Windows, which sends no such signals.
void closeOnTerminationSignals(QWidget& window);

}  // namespace tarvelin
