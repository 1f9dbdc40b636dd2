#pragma once

#include <QScrollArea>

#include <functional>
#include <optional>
#include <vector>

#include "app_model.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QPushButton;

namespace lumograph::app {

class ElidedLabel;
class GrowingTextEdit;
class LinkButton;

// The inspector beside the single-photo view: a form that edits the model's focused
// photo. Caption and note (each keystroke writes the whole text), the photo's own
// date-and-place line or its automatic one, its section, its before/after pair, the cover
// choice, what was read from the photo file at import, and removal (which only asks).
//
// It keeps nothing of its own: each control calls one model operation or writes one report
// setting, and every control follows the model after every change, made here or elsewhere,
// without moving the cursor of the field being typed in. When the focus moves, it shows
// the newly focused photo.
//
// Threads: main thread only.
class PhotoInspector : public QScrollArea {
    Q_OBJECT

public:
    explicit PhotoInspector(AppModel& model, QWidget* parent = nullptr);

    // "Or select two photos (Ctrl-click) and choose Photo › Pair as Before and After (Ctrl+B)".
    static QString pairHelp();
    // The "Taken" row: the capture date and time as the user's locale writes them.
    static QString takenText(const ReportPhoto& photo, bool clock24);
    // The "Size" row: "4032 × 3024 px".
    static QString sizeText(const ReportPhoto& photo);
    // The partner link's title: the partner's caption, else its file name; empty for a
    // partner that is not in the report.
    static QString partnerTitle(const Report& report, const Uuid& partnerID);

private:
    void follow();
    void followText(GrowingTextEdit* field, const QString& text);
    void setOwnLine(bool on);
    void setOnCover(bool on);
    void chooseSection(int index);

    AppModel& model_;
    std::optional<ReportPhoto> photo_;
    std::optional<Uuid> partnerID_;
    std::vector<Uuid> sectionIDs_;

    QWidget* body_ = nullptr;
    QFormLayout* captionForm_ = nullptr;
    QFormLayout* placeForm_ = nullptr;
    QFormLayout* metadataForm_ = nullptr;

    GrowingTextEdit* caption_ = nullptr;
    GrowingTextEdit* note_ = nullptr;
    QCheckBox* ownLine_ = nullptr;
    GrowingTextEdit* stampField_ = nullptr;
    QLabel* autoLine_ = nullptr;

    QComboBox* section_ = nullptr;
    QPushButton* pair_ = nullptr;
    QLabel* partnerLabel_ = nullptr;
    LinkButton* partner_ = nullptr;
    QWidget* pairButtons_ = nullptr;
    QPushButton* swap_ = nullptr;
    QPushButton* unpair_ = nullptr;
    QCheckBox* cover_ = nullptr;

    QLabel* taken_ = nullptr;
    QLabel* timeZone_ = nullptr;
    QLabel* gps_ = nullptr;
    QLabel* address_ = nullptr;
    QLabel* camera_ = nullptr;
    QLabel* size_ = nullptr;
    ElidedLabel* file_ = nullptr;

    QPushButton* remove_ = nullptr;
};

}  // namespace lumograph::app
