#pragma once

#include <QString>
#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

namespace morvik {

// The program's only way to tell the user something: a modal box with one text,
// an OK button, no icon, captioned with the program's name.
void showMessage(QWidget* parent, const QString& text);

// The box showMessage would run, built but not shown.
std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, const QString& text);

// Replaces the modal box by a function, e.g. so that tests can record messages
// without a blocking event loop. Returns the previous replacement (empty: the box).
using MessageSink = std::function<void(QWidget* parent, const QString& text)>;
MessageSink setMessageSink(MessageSink sink);

}  // namespace morvik
