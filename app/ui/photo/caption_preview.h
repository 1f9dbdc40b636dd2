#pragma once

#include <QString>
#include <QWidget>

#include "app_model.h"

class QLabel;

namespace lumograph::app {

// The caption of one photo exactly as the PDF prints it under the photo: the headline
// (the item's number when the report numbers its photos, then the title), the
// date-and-place line and the note (when the report prints notes), from the same caption
// texts the PDF uses. A photo of a before/after pair shows the pair's caption. The text
// can be selected and copied. A text longer than the room can show is shown cut, so that a
// caption of megabytes is laid out no slower than one that fills the room.
//
// Threads: main thread only (it reads the model).
class CaptionPreview : public QWidget {
    Q_OBJECT

public:
    struct Lines {
        QString headline;
        // Empty lines are not shown.
        QString stamp;
        QString note;
        // What the screen reader hears for the whole caption.
        QString accessibleText;
        friend bool operator==(const Lines&, const Lines&) = default;
    };

    // The caption of the photo's item as the current report prints it.
    static Lines lines(const AppModel& model, const ReportPhoto& photo);

    explicit CaptionPreview(QWidget* parent = nullptr);

    void setLines(const Lines& lines);
    const Lines& shownLines() const { return lines_; }
    // The room the caption has: its width, and the most of its height that can be seen.
    void setRoom(int width, int height);

private:
    void showLines();

    Lines lines_;
    QSize room_{0, 0};
    QLabel* headline_ = nullptr;
    QLabel* stamp_ = nullptr;
    QLabel* note_ = nullptr;
};

}  // namespace lumograph::app
