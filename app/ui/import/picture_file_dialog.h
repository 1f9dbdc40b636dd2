#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "picture_dialog.h"

namespace lumograph::app {

// The picture picker's dialog on this desktop: a file dialog for several picture files,
// window-modal over the main window (application-modal before there is one), opened
// without blocking and answered when it closes. It opens at the start folder, or at the
// home folder when that folder is not there.
//
// Threads: main thread only. One dialog at a time: asking again while one is open answers
// the new request with nothing.
class PictureFileDialog : public PictureDialog {
public:
    void setWindow(QWidget* window) { window_ = window; }

    void choose(const QString& startFolder, const QStringList& nameFilters,
                std::function<void(QStringList)> done) override;

private:
    QPointer<QWidget> window_;
    // Shared with the open dialog, which may outlive this object.
    std::shared_ptr<bool> open_ = std::make_shared<bool>(false);
};

}  // namespace lumograph::app
