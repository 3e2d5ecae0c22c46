/*
 * Runs the file dialog, or the function installed by setFileChooser in its place, and then applies
 * the request's length limit to whatever either of them returns.
 */
#include "file_chooser.h"

#include <QFileDialog>
#include <utility>

namespace morvik {

namespace {
// One replacement for the whole process; while it is empty, chooseFile uses the platform dialog.
FileChooser& replacement()
{
    static FileChooser chooser;
    return chooser;
}

QString runFileDialog(QWidget* owner, const OpenFileRequest& request)
{
    QFileDialog dialog(owner, request.title);
    // Only an existing file in an existing folder can be accepted.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(request.filters);
    // filterIndex counts from 1; an index outside the list leaves the dialog's own selection.
    if (request.filterIndex >= 1 && request.filterIndex <= request.filters.size())
        dialog.selectNameFilter(request.filters.at(request.filterIndex - 1));
    dialog.selectFile(request.initialName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}
}  // namespace

QString chooseFile(QWidget* owner, const OpenFileRequest& request)
{
    const QString path = replacement() ? replacement()(owner, request) : runFileDialog(owner, request);
    // A limit of 0 or less means no limit; with 255, a path of 256 characters comes back empty,
    // the same as a cancel.
    if (request.maxPathLength > 0 && path.size() > request.maxPathLength)
        return {};
    return path;
}

FileChooser setFileChooser(FileChooser chooser)
{
    return std::exchange(replacement(), std::move(chooser));
}

}  // namespace morvik
