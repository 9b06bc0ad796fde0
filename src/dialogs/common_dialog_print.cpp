// The print dialog and paper output of the dialog object; placeholder until printing lands.
#include "dialogs/common_dialog.h"

short Class_Module_CommonDialog::iShowPrinter() { return -1; }
void Class_Module_CommonDialog::vPrint_To_Paper(Class_Module_CommonDialog&, const QString&) {}
