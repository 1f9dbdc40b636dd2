#pragma once

#include <QFileDialog>
#include <QStringList>

#include "desktop.h"

namespace lumograph::app {

// The open panel of this desktop: a file dialog set up from an OpenPanel request (Qt's
// own dialog when files and folders are asked for together, else the platform's). When the request allows files and folders together, the selection
// may hold both: pressing the confirming button with folders selected takes them instead
// of opening them (double-clicking a folder still opens it).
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

private:
    // The paths selected in the visible view, folders included.
    QStringList selectedInView() const;

    bool filesAndFolders_ = false;
    bool multiple_ = false;
    QStringList chosen_;
};

}  // namespace lumograph::app
