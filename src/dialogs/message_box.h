// Message boxes of the window program: one entry point, replaceable so that tests can record what is shown.
#pragma once

#include <QString>
#include <functional>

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

// Replaces the message box (tests); an empty function restores the real one.
using MessageHook = std::function<void(const QString& title, const QString& text, MessageIcon icon)>;
void setMessageHook(MessageHook hook);

}  // namespace tarvelin
