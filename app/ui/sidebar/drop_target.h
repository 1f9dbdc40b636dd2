#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>

class QMimeData;
class QWidget;

namespace lumograph::app {

class AppModel;

// The main window's drop target: files, folders and pictures dropped anywhere on the
// window (the sidebar, the detail pane and the inspector alike) are imported. Each
// dropped local file or folder becomes one AppModel::importURLs() call of its own, in the
// order given; a dropped picture without a file becomes one AppModel::importData() call,
// with the picture's own bytes where the source offers them (JPEG, PNG, HEIC or TIFF, so
// the photo's metadata survives).
//
// Only what can be imported is accepted, and only as a copy: a drag that offers only to
// move is refused, so a file manager never deletes the originals after the drop. Web
// addresses and text are refused. Drags that start inside the application (rows of the
// sidebar) are left to the views they pass over.
//
// `targeted` is true while a drag the target accepts is over the window; the empty-report
// screen shows it.
//
// It watches the window's drag events through an event filter on the application, since
// a child that takes drops itself (the sidebar's list, text fields) would otherwise keep
// them from the window.
//
// Threads: main thread only. The model calls are posted to the main thread's queue, so
// they run after the drop has been answered.
class DropTarget : public QObject {
    Q_OBJECT

public:
    // What a drop brings that can be imported.
    struct Contents {
        QStringList files;               // local files and folders, in the order given
        std::optional<QByteArray> image;  // a picture's bytes, when there is no file

        bool empty() const { return files.isEmpty() && !image; }
        friend bool operator==(const Contents&, const Contents&) = default;
    };

    // The window's drop target, made on the first call. Null for a null window.
    static DropTarget* attach(AppModel& model, QWidget* window);
    // The window's drop target, or null when it has none.
    static DropTarget* of(QWidget* window);

    // Whether the data offers something to import, judged by its types and addresses only
    // (the bytes of a picture are not fetched while the drag is under way).
    static bool canImport(const QMimeData& data);
    // What the drop imports: its local files and folders, or else one picture's bytes.
    static Contents contents(const QMimeData& data);

    bool targeted() const { return targeted_; }

Q_SIGNALS:
    void targetedChanged(bool targeted);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DropTarget(AppModel& model, QWidget* window);
    void setTargeted(bool targeted);
    void import(const Contents& contents);

    AppModel& model_;
    QPointer<QWidget> window_;
    bool targeted_ = false;
    // Whether the drag now over the window can be imported, judged when it entered.
    bool acceptable_ = false;
};

}  // namespace lumograph::app
