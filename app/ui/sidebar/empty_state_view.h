#pragma once

#include <QWidget>

class QPushButton;

namespace lumograph::app {

class AppModel;
class DropTarget;

// The detail pane of a report without photos: what the application does, the ways to start
// (add photos, pick from the Pictures folder, a sample report, a template), and the hint
// that photos can be dropped. A dashed rounded frame lies behind it, in the accent colour
// while a drag the window accepts is over it. Return presses "Add Folder or Photos…".
//
// Controls (objectNames): "addFolderOrPhotos", "addFromPictures", "trySample",
// "startFromTemplate".
//
// Threads: main thread only.
class EmptyStateView : public QWidget {
    Q_OBJECT

public:
    explicit EmptyStateView(AppModel& model, QWidget* parent = nullptr);

    bool targeted() const { return targeted_; }
    void setTargeted(bool targeted);
    // Follows the window's drop target from now on.
    void follow(DropTarget* target);

    // The frame's colour now.
    QColor frameColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppModel& model_;
    bool targeted_ = false;
};

}  // namespace lumograph::app
