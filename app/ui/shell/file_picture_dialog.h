#pragma once

#include <QPointer>
#include <QWidget>

#include "picture_dialog.h"

namespace lumograph::ui {

// The picture picker's dialog: a file dialog for pictures, window-modal on the main
// window, opened without blocking. A second request while one is open is answered at once
// with nothing.
//
// Threads: main thread only.
class FilePictureDialog : public app::PictureDialog {
public:
    void setWindow(QWidget* window) { window_ = window; }

    void choose(const QString& startFolder, const QStringList& nameFilters,
                std::function<void(QStringList)> done) override;

private:
    QPointer<QWidget> window_;
    bool open_ = false;
};

}  // namespace lumograph::ui
