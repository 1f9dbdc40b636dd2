#pragma once

#include <QFileDialog>
#include <QStringList>

class QPushButton;

#include "desktop.h"

namespace lumograph::app {

// The open panel of this desktop: a file dialog set up from an OpenPanel request (Qt's
// own dialog when files and folders are asked for together, else the platform's). When the
// request allows files and folders together, the selection may hold both: the confirming
// button, which keeps the request's prompt ("Add") whatever is selected, takes the
// selected folders and files shown in the list. A folder typed in the name field is
// opened, as file panels do, by Return or by the button, which reads "Open" while the
// field names a folder; double-clicking a folder opens it too: only the button chooses.
// After a folder opens, the keyboard stays in the name field. The button is enabled
// exactly when it would add or open something, and no completion list stays open over
// the panel after a typed folder opens.
//
// Threads: main thread only, like every widget.
class FilesAndFoldersDialog : public QFileDialog {
    Q_OBJECT

public:
    explicit FilesAndFoldersDialog(const Desktop::OpenPanel& panel, QWidget* parent = nullptr);

    // The chosen absolute paths after the dialog was accepted, in the view's order.
    QStringList chosenPaths() const { return chosen_; }

    // Runs the dialog modally; the chosen paths, or none when it was cancelled.
    static QStringList choose(const Desktop::OpenPanel& panel, QWidget* parent = nullptr);

public Q_SLOTS:
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The confirming button ("Add"); null when the dialog has none of its own widgets.
    QPushButton* confirmButton() const;
    // Enables the confirming button exactly when it would add something.
    void keepEnabledState();
    // The paths selected in the visible view, folders included; only rows it shows.
    QStringList selectedInView() const;
    // The folder the name field names (an absolute path, "~/..." or a name in the folder
    // shown); empty when it names none.
    QString typedFolder() const;
    // Puts the request's prompt back on the confirming button, which the dialog renames
    // "Open" while a folder is selected; "Open" only while the name field names a folder.
    void keepPrompt();

    QString prompt_;

    bool filesAndFolders_ = false;
    bool multiple_ = false;
    QStringList chosen_;
};

}  // namespace lumograph::app
