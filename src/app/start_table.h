// A table named on the command line (`tarvelin FILE`, a file manager's "open with"): checked as a file
// dropped on the window is.
#pragma once

#include <QString>

namespace tarvelin {

class Form_Main;

// When `path` names a table file that a drop would take, checks it with the window's settings once the
// window has started up: after its first activation (the table reader's probe and the first-start help),
// as soon as it could start a check (when the help window closes, on the first start). Anything else is
// left alone, as a drop of it would be.
void checkTableAtStart(Form_Main& form, const QString& path);

}  // namespace tarvelin
