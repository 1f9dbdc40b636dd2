#pragma once

#include "updates/banner/update_banner.h"

#include <QFrame>

class QPushButton;
class QScrollArea;

namespace lumograph {

// The release-notes popover of the update bar: a title, the notes as selectable plain text
// (wrapped inside a word where the word is wider than a line) scrolling past 320 pixels, and "Open Release Notes" (for an https notes address), "Close"
// (Escape) and the install button (Return). Clicking outside closes it.
//
// Threading: main thread only.
class UpdateBannerNotesPopover final : public QFrame {
    Q_OBJECT

public:
    static constexpr int fixedWidth = 380;
    static constexpr int maximumNotesHeight = 320;

    UpdateBannerNotesPopover(UpdateBanner& banner, const UpdateBanner::Offer& offer,
                             QWidget* parent);

    // Shows the popover below `anchor`, centred on it.
    void popUp(QWidget* anchor);

    QScrollArea* notesArea() const { return notesArea_; }

Q_SIGNALS:
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void install();

    UpdateBanner& banner_;
    QScrollArea* notesArea_ = nullptr;
};

}  // namespace lumograph
