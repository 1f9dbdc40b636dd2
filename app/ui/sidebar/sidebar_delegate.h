#pragma once

#include <QStyledItemDelegate>

namespace lumograph::app {

class SidebarModel;

// Draws the sidebar's rows. A section header: the section's name and, at the right, its
// number of photos. A photo row: the 52 by 40 thumbnail turned by the photo's quarter turns
// and cut by its rounded frame (a placeholder with a small busy mark while it loads), the
// title and the capture time, and a "Before"/"After" capsule for a paired photo.
//
// Threads: main thread only.
class SidebarDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int sectionHeight = 30;
    static constexpr int photoHeight = 46;
    static constexpr int thumbWidth = 52;
    static constexpr int thumbHeight = 40;

    explicit SidebarDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The step of the busy marks of rows without a thumbnail.
    void setBusyPhase(int phase) { busyPhase_ = phase; }

private:
    void paintSection(QPainter* painter, const QStyleOptionViewItem& option, const SidebarModel& model,
                      const QModelIndex& index) const;
    void paintPhoto(QPainter* painter, const QStyleOptionViewItem& option, const SidebarModel& model,
                    const QModelIndex& index) const;

    int busyPhase_ = 0;
};

}  // namespace lumograph::app
