// Habits of a desktop tool that the main window follows: keyboard shortcuts for its buttons, a table file
// dropped on it, a tab order that follows the layout, and a window never left off the screen.
#pragma once

#include <QString>

class QObject;
class QWidget;

namespace tarvelin {

class Form_Main;

// F1 acts as Command_Help, Ctrl+O as Command_Check and Ctrl+C in List_Results as Command_Copy, each only
// while its button is enabled; a table file dropped on the window is checked as if chosen in the open
// dialog, when Command_Check could start a check; Tab follows the controls' places. The three mode options
// are one group wherever they stand: Tab enters it at the selected option, the arrow keys move through it
// in the order check rows, accuracy, tolerances and select as they go. Returns the object that watches the
// window's events for this; the window deletes it before its controls go.
QObject* addWindowHabits(Form_Main& form);

// `path` when it names a table file that the open dialog offers (an existing file that matches one of its
// patterns), else "". A drop and a file named at the program's start take only such files.
QString tableFile(const QString& path);

// Whether a table could be checked now, as a click on Command_Check could start a check.
bool canStartCheck(const Form_Main& form);

// Moves a window that lies outside every screen onto the primary screen; a window on a screen stays.
void moveOntoScreen(QWidget& window);

}  // namespace tarvelin
