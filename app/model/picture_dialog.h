#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace lumograph::app {

// A dialog in which the user chooses picture files: what FilePhotoPicker shows. The window
// supplies a file dialog; tests supply a fake.
//
// Threads: main thread only. `done` is called exactly once, later, on the main thread.
class PictureDialog {
public:
    virtual ~PictureDialog() = default;

    // Opens the dialog at `startFolder`, offering files matching `nameFilters`; `done` gets
    // the chosen absolute paths in the dialog's order (none: cancelled).
    virtual void choose(const QString& startFolder, const QStringList& nameFilters,
                        std::function<void(QStringList)> done) = 0;
};

}  // namespace lumograph::app
