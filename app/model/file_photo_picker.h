#pragma once

#include <QObject>
#include <QThreadPool>

#include <memory>

#include "photo_picker.h"
#include "picture_dialog.h"

namespace lumograph::app {

// The picture picker of this desktop: a picture file dialog opened at the user's Pictures
// folder; the picked items are the chosen files. Loading one checks on a worker that it is
// a regular file of at most `maximumPictureBytes` that can be opened, and delivers it as
// picture data left in the file: the import reads the bytes when it copies the photo, so
// a large pick is never held in memory. Anything else is answered with none.
//
// Threads: made and called on the main thread; each load looks at its file on the
// picker's own worker thread and answers on the main thread. Answers still due when the
// picker is destroyed are dropped.
class FilePhotoPicker : public QObject, public PhotoPicker {
    Q_OBJECT

public:
    // `startFolder` empty: the user's Pictures folder.
    explicit FilePhotoPicker(std::shared_ptr<PictureDialog> dialog, QString startFolder = {}, QObject* parent = nullptr);
    ~FilePhotoPicker() override;

    void pick(std::function<void(std::vector<PhotoItem>)> done) override;
    void load(const PhotoItem& item, std::function<void(std::optional<PictureData>)> done) override;

private:
    std::shared_ptr<PictureDialog> dialog_;
    QString startFolder_;
    QThreadPool pool_;
};

}  // namespace lumograph::app
