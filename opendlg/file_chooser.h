#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace morvik {

// What the file chooser offers: its title, the file-type filters ("label (patterns)"),
// which of them is selected at first (1-based), the name it starts with, and the
// longest path it can return. The chosen file and its folder always exist, and no
// read-only choice is offered.
struct OpenFileRequest {
    QString title;
    QStringList filters;
    int filterIndex = 1;
    QString initialName;
    int maxPathLength = 0;
};

// Asks the user for a file; returns its path, or an empty text when the user
// cancelled or the path is longer than the request allows.
QString chooseFile(QWidget* owner, const OpenFileRequest& request);

// Replaces the platform's chooser, e.g. so that tests can answer it without a
// blocking dialog. Returns the previous replacement (empty: the platform's chooser).
// The length limit applies to what a replacement returns as well.
using FileChooser = std::function<QString(QWidget* owner, const OpenFileRequest& request)>;
FileChooser setFileChooser(FileChooser chooser);

}  // namespace morvik
