// The result list leaving the window as a text file or on paper (the clipboard copy is Form_Main's own).
#pragma once

#include <QString>
#include <string>

class QWidget;
class Class_Module_CommonDialog;

namespace tarvelin {

class ResultLinesModel;

// Writes every stored line of `lines` to `path` as UTF-8 text, each line ended by LF, through the file writer
// (whole or not at all). The empty text when it was written, else the one line that names the file and why.
std::string writeResultLines(const ResultLinesModel& lines, const std::string& path);

// "Сохранить результаты…": asks for a .txt file in `folder` and writes the list there; a failure is said in
// one message.
void saveResultLines(QWidget* parent, const ResultLinesModel& lines, const QString& folder);

// "Печать результатов…": the lines, joined by CR LF, through the print dialog and paper output of `dialog`.
void printResultLines(Class_Module_CommonDialog& dialog, const ResultLinesModel& lines);

}  // namespace tarvelin
