// Message boxes of the window program: one entry point for every box it shows.
#pragma once

#include <QString>

#include "common/failure.h"

class QWidget;

namespace tarvelin {

enum class MessageIcon { kNone, kError };

// Shows a modal message with an OK button. An empty title shows the product name, as every box of the
// program does when it has no title of its own.
void showMessage(QWidget* parent, const QString& text, const QString& title = {},
                 MessageIcon icon = MessageIcon::kNone);

// The standard failure message of `procedure`; nothing for the window-closed kind.
void showFailure(QWidget* parent, const std::string& procedure, const Failure& failure);

}  // namespace tarvelin
