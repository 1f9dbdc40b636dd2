/*
 * Turns drags and drops over a window into import calls on the model. One object per window, found
 * again as that window's direct child, filters the application's events and reacts to those sent
 * to a widget of its window. DragEnter judges what the drag offers and keeps the verdict; DragMove
 * and Drop rely on it, so they need an Enter before them. The drop then reads the data, answers
 * the source and posts the imports to run later.
 */
#include "drop_target.h"

#include <QApplication>
#include <QBuffer>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "app_model.h"

namespace lumograph::app {

namespace {

// The picture types whose bytes are imported as they come, in order of preference.
constexpr const char* pictureTypes[] = {"image/jpeg", "image/png", "image/heic", "image/heif", "image/tiff"};
// The format name under which Qt offers a picture it can supply only as a decoded QImage.
constexpr const char* qtImageType = "application/x-qt-image";

// Web addresses are skipped one by one, so a mixed list still yields its local files, in their
// order.
QStringList localFiles(const QMimeData& data) {
    QStringList files;
    if (!data.hasUrls()) return files;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (!path.isEmpty()) files.append(path);
    }
    return files;
}

}  // namespace

DropTarget::DropTarget(AppModel& model, QWidget* window) : QObject(window), model_(model), window_(window) {
    setObjectName(QStringLiteral("dropTarget"));
    // Qt offers a drag to the nearest widget under the pointer that accepts drops, so with this
    // set the window receives those its children don't take.
    window->setAcceptDrops(true);
    qApp->installEventFilter(this);
}

DropTarget* DropTarget::attach(AppModel& model, QWidget* window) {
    if (window == nullptr) return nullptr;
    if (DropTarget* existing = of(window)) return existing;
    return new DropTarget(model, window);
}

DropTarget* DropTarget::of(QWidget* window) {
    // The empty name matches a child of any name. Searching direct children is enough, since the
    // constructor makes the window the parent.
    return window == nullptr ? nullptr : window->findChild<DropTarget*>(QString(), Qt::FindDirectChildrenOnly);
}

bool DropTarget::canImport(const QMimeData& data) {
    if (!localFiles(data).isEmpty()) return true;
    for (const char* type : pictureTypes) {
        if (data.hasFormat(QLatin1String(type))) return true;
    }
    return data.hasFormat(QLatin1String(qtImageType));
}

DropTarget::Contents DropTarget::contents(const QMimeData& data) {
    Contents contents;
    contents.files = localFiles(data);
    if (!contents.files.isEmpty()) return contents;
    for (const char* type : pictureTypes) {
        if (!data.hasFormat(QLatin1String(type))) continue;
        QByteArray bytes = data.data(QLatin1String(type));
        // A source may announce a type and then deliver nothing for it; the next type in the list
        // is tried.
        if (bytes.isEmpty()) continue;
        contents.image = std::move(bytes);
        return contents;
    }
    // A picture the source offers only decoded: stored as PNG.
    if (data.hasImage()) {
        const QImage image = qvariant_cast<QImage>(data.imageData());
        if (image.isNull()) return contents;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (image.save(&buffer, "PNG") && !bytes.isEmpty()) contents.image = std::move(bytes);
    }
    return contents;
}

void DropTarget::setTargeted(bool targeted) {
    if (targeted_ == targeted) return;
    targeted_ = targeted;
    Q_EMIT targetedChanged(targeted_);
}

bool DropTarget::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::DragLeave && type != QEvent::Drop) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    // Events also reach objects that aren't widgets, and widgets of other windows such as dialogs;
    // those pass through untouched.
    if (widget == nullptr || window_ == nullptr || widget->window() != window_) return false;
    // Handled before the cast below, because a leave event is not a QDropEvent, while enter and
    // move events are.
    if (type == QEvent::DragLeave) {
        setTargeted(false);
        return false;
    }
    auto* drop = static_cast<QDropEvent*>(event);
    // A drag that started in this application belongs to the views it passes over.
    if (drop->source() != nullptr) {
        setTargeted(false);
        return false;
    }
    if (type == QEvent::DragEnter) {
        acceptable_ = (drop->possibleActions() & Qt::CopyAction) && drop->mimeData() != nullptr &&
                      canImport(*drop->mimeData());
    }
    // What cannot be imported is left to the widget under the pointer (text for a text
    // field); the window itself refuses it.
    if (!acceptable_) {
        setTargeted(false);
        return false;
    }
    if (type == QEvent::DragEnter || type == QEvent::DragMove) {
        // The action is set to copy before accepting, so the source is told of a copy even if it
        // proposed a move.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        setTargeted(true);
        return true;
    }
    // The drop.
    setTargeted(false);
    const Contents dropped = contents(*drop->mimeData());
    // The formats promised a picture but no bytes came. The drop is refused, and returning true
    // keeps it from the widget under the pointer.
    if (dropped.empty()) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    import(dropped);
    return true;
}

void DropTarget::import(const Contents& contents) {
    AppModel* model = &model_;
    for (const QString& file : contents.files) {
        // The path is captured by value because the dropped contents are gone when the call runs.
        // With the model as context, a call still queued when the model is destroyed is discarded.
        QMetaObject::invokeMethod(model, [model, file] { model->importURLs({file}); }, Qt::QueuedConnection);
    }
    if (contents.image) {
        const QByteArray bytes = *contents.image;
        QMetaObject::invokeMethod(model, [model, bytes] { model->importData({bytes}); }, Qt::QueuedConnection);
    }
}

}  // namespace lumograph::app
