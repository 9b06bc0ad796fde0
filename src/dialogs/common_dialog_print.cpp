// The print dialog and paper output of the dialog object: the current printer kept for the program run, and
// texts printed as text in page chunks through the canvas.
#include <QApplication>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>

#include "dialogs/common_dialog.h"
#include "dialogs/dialog_texts.h"
#include "dialogs/message_box.h"
#include "dialogs/print_canvas.h"
#include "dialogs/system_dialogs.h"

using namespace tarvelin;

namespace {

FailureError printerFailure(int line) {
  Failure failure = makeFailure(FailureKind::kOther, dialog_texts::kPrinterError, line);
  failure.number = dialog_texts::kPrinterErrorNumber;
  return FailureError(failure);
}

FailureError rejectedSetting(int line) {
  Failure failure = makeFailure(FailureKind::kOther, dialog_texts::kInvalidPropertyValue, line);
  failure.number = dialog_texts::kInvalidPropertyNumber;
  return FailureError(failure);
}

// The dialog starts from the current printer, its orientation, paper size and duplex.
void primeChoice(const QPrinter& current, QPrinter& choice) {
  if (current.outputFormat() == QPrinter::PdfFormat) {
    choice.setOutputFormat(QPrinter::PdfFormat);
    choice.setOutputFileName(current.outputFileName());
  } else if (!current.printerName().isEmpty()) {
    choice.setPrinterName(current.printerName());
  }
  choice.setPageOrientation(current.pageLayout().orientation());
  choice.setPageSize(current.pageLayout().pageSize());
  choice.setDuplex(current.duplex());
}

// Makes the printer chosen in the dialog current. A printer is found by its name without regard to case;
// a name that no installed printer has leaves the current printer as it is. Printing to a file is taken over
// as it was chosen.
void takeChosenPrinter(QPrinter& current, const QPrinter& choice) {
  if (choice.outputFormat() == QPrinter::PdfFormat) {
    current.setOutputFormat(QPrinter::PdfFormat);
    current.setOutputFileName(choice.outputFileName());
    return;
  }
  const QString chosen = choice.printerName().toUpper();
  if (chosen == current.printerName() && current.outputFormat() == QPrinter::NativeFormat) return;
  const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
  for (const QPrinterInfo& printer : printers) {
    if (printer.printerName().toUpper() == chosen) {
      current.setOutputFormat(QPrinter::NativeFormat);
      current.setPrinterName(printer.printerName());
      return;
    }
  }
}

// The settings chosen in the dialog, in this order; a value the printer refuses stops the copy there.
void copyChosenSettings(QPrinter& current, const QPrinter& choice, int line) {
  current.setCopyCount(choice.copyCount());
  current.setDuplex(choice.duplex());
  if (!current.setPageOrientation(choice.pageLayout().orientation())) throw rejectedSetting(line);
  if (!current.setPageSize(choice.pageLayout().pageSize())) throw rejectedSetting(line);
  current.setResolution(choice.resolution());
  current.setColorMode(choice.colorMode());
  current.setPaperSource(choice.paperSource());
}

}  // namespace

short Class_Module_CommonDialog::iShowPrinter() {
  int line = 1;
  try {
    QPrinter& current = currentPrinter();
    QPrinter choice(QPrinter::HighResolution);
    primeChoice(current, choice);
    line = 5;
    const bool confirmed = systemDialogs().choosePrinter(choice);
    if (!confirmed) return -1;  // the current printer stays as it was
    line = 9;
    takeChosenPrinter(current, choice);
    line = 10;
    copyChosenSettings(current, choice, line);
    return 0;
  } catch (...) {
    showFailure(QApplication::activeWindow(), "iShowPrinter", currentFailure(line));
    return 0;
  }
}

void Class_Module_CommonDialog::vPrint_To_Paper(Class_Module_CommonDialog& commonDialog,
                                                const QString& sText) {
  int line = 2;
  QPrinter* printer = nullptr;
  QPainter painter;
  try {
    if (commonDialog.iShowPrinter() == -1) return;
    line = 3;
    // The printer that the dialog object's own print dialog made current.
    printer = &commonDialog.currentPrinter();
    if (!painter.begin(printer)) throw printerFailure(line);
    line = 4;
    const PageFit fit = fitCanvasToPage(printer->resolution(), QSize(printer->width(), printer->height()));
    PrintCanvas canvas(fit.heldHeight);
    // Canvas pixels from the top left corner of the printable area.
    painter.scale(fit.devicePerCanvasPixel, fit.devicePerCanvasPixel);
    line = 5;
    // The first chunk is printed even for an empty text; a new page only when more text follows.
    for (qsizetype start = 0;; start += kPageChunkLength) {
      canvas.drawText(painter, sText.mid(start, kPageChunkLength));
      if (start + kPageChunkLength >= sText.size()) break;
      if (!printer->newPage()) throw printerFailure(line);
    }
    line = 6;
    if (!painter.end()) throw printerFailure(line);
  } catch (...) {
    const Failure failure = currentFailure(line);
    // An interrupted document is not sent to the printer.
    if (painter.isActive()) printer->abort();
    showFailure(QApplication::activeWindow(), "vPrint_To_Paper", failure);
  }
}
