#pragma once

#include <QObject>
#include <QThreadPool>

#include <memory>

#include "photo_picker.h"
#include "picture_dialog.h"

namespace lumograph::app {

// The picture picker of this desktop: a picture file dialog opened at the user's Pictures
// folder; the picked items are the chosen files, loaded as bytes on a worker. Only regular
// files up to `maximumBytes` are delivered; anything else is answered with none.
//
// Threads: made and called on the main thread; each load reads its file on the picker's
// own worker thread and answers on the main thread. Answers still due when the picker is
// destroyed are dropped.
class FilePhotoPicker : public QObject, public PhotoPicker {
    Q_OBJECT

public:
    static constexpr qint64 maximumBytes = qint64{1} << 30;

    // `startFolder` empty: the user's Pictures folder.
    explicit FilePhotoPicker(std::shared_ptr<PictureDialog> dialog, QString startFolder = {}, QObject* parent = nullptr);
    ~FilePhotoPicker() override;

    void pick(std::function<void(std::vector<PhotoItem>)> done) override;
    void load(const PhotoItem& item, std::function<void(std::optional<QByteArray>)> done) override;

    // The bytes of a regular file no larger than `limit`; none otherwise.
    static std::optional<QByteArray> readFile(const QString& path, qint64 limit = maximumBytes);

private:
    std::shared_ptr<PictureDialog> dialog_;
    QString startFolder_;
    QThreadPool pool_;
};

}  // namespace lumograph::app
