/*
 * Routes each message either to a replaceable sink function or, when the sink is empty, to a modal
 * plain-text box.
 */
#include "message_box.h"

#include <QMessageBox>
#include <utility>

namespace morvik {

namespace {
MessageSink& currentSink()
{
    // A function-local static, created on first use; setMessageSink swaps its content in place.
    static MessageSink sink;
    return sink;
}
}  // namespace

std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, const QString& text)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, QStringLiteral("Morvik"), text,
                                             QMessageBox::Ok, parent);
    // So that markup in a message shows literally.
    box->setTextFormat(Qt::PlainText);
    return box;
}

void showMessage(QWidget* parent, const QString& text)
{
    if (const MessageSink& sink = currentSink()) {
        sink(parent, text);
        return;
    }
    makeMessageBox(parent, text)->exec();
}

MessageSink setMessageSink(MessageSink sink)
{
    return std::exchange(currentSink(), std::move(sink));
}

}  // namespace morvik
