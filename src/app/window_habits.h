// Habits of a desktop tool that the main window follows: keyboard shortcuts for its buttons, a table file
// dropped on it, a tab order that follows the layout, and a window never left off the screen.
#pragma once

#include <QString>
#include <functional>
#include <vector>

class QListView;
class QObject;
class QPushButton;
class QRadioButton;
class QWidget;

namespace tarvelin {

// The controls of a window that its habits act on.
struct HabitControls {
  QWidget& window;
  QPushButton* check;  // Ctrl+O; a drop is taken while it is enabled
  QPushButton* copy;   // Ctrl+C in the list
  QPushButton* help;   // F1
  QListView* list;
  std::vector<QRadioButton*> modes;                     // the mode options, in the order of the arrow keys
  std::vector<QWidget*> tabOrder;                       // the controls in the order Tab visits them
  std::function<void(const QString& path)> checkTable;  // checks a table as the open dialog's choice
};

// F1 acts as the help button, Ctrl+O as the check button and Ctrl+C in the list as the copy button, each only
// while its button is enabled; a table file dropped on the window is checked as if chosen in the open
// dialog, when the check button could start a check; Tab follows `tabOrder`. The mode options are one group
// wherever they stand: Tab enters it at the selected option, the arrow keys move through it in their order
// and select as they go. Returns the object that watches the window's events for this; the window deletes
// it before its controls go.
QObject* addWindowHabits(const HabitControls& controls);

// `path` when it names a table file that the open dialog offers (an existing file that matches one of its
// patterns), else "". A drop and a file named at the program's start take only such files.
QString tableFile(const QString& path);

// Whether a table could be checked now, as a click on `check` could start a check.
bool canStartCheck(const QWidget& window, const QPushButton& check);

// Moves a window that lies outside every screen onto the primary screen; a window on a screen stays.
void moveOntoScreen(QWidget& window);

}  // namespace tarvelin
