#pragma once

#include "updates/banner/update_banner.h"
#include "updates/banner/update_banner_notes_popover.h"

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QPushButton;

namespace lumograph {

class FirstFitStack;


// The update bar: one slim row saying which version is available, with buttons to read
// what is new, skip the version, put it off or install it, and the release-notes popover.
// It shows the model's current offer and is empty without one; every answer goes to
// UpdateBanner::finish().
//
// The buttons carry window-wide shortcuts Ctrl+Alt+Shift+N, S, L and I, active in the window
// that holds the bar.
//
// Object names: the bar is "UpdateBanner"; its buttons "updateBannerWhatsNew",
// "updateBannerSkip", "updateBannerLater", "updateBannerInstall"; the message
// "updateBannerMessage".
//
// Threading: main thread only.
class UpdateBannerView final : public QWidget {
    Q_OBJECT

public:
    static constexpr Qt::KeyboardModifiers shortcutModifiers =
        Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;

    explicit UpdateBannerView(UpdateBanner& banner, QWidget* parent = nullptr);

    static QString installTitle(const UpdateBanner::Offer& offer);
    // A button's text with its ampersands doubled: texts made from data are not mnemonics.
    static QString buttonText(QString text);
    static QKeySequence shortcut(UpdateBannerAction action);

    // "What's New": opens the notes address when there is no notes text, otherwise the
    // popover.
    void showWhatsNew(const UpdateBanner::Offer& offer);
    bool showNotes() const { return popover_ && popover_->isVisible(); }
    UpdateBannerNotesPopover* popover() const { return popover_; }
    FirstFitStack* message() const { return message_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    QPushButton* button(UpdateBannerAction action, const UpdateBanner::Offer& offer);

    UpdateBanner& banner_;
    QHBoxLayout* row_ = nullptr;
    FirstFitStack* message_ = nullptr;
    QPointer<UpdateBannerNotesPopover> popover_;
    QList<QPointer<QWidget>> content_;  // everything rebuild() made
};

}  // namespace lumograph
