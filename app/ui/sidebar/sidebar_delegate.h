#pragma once

#include <QStyledItemDelegate>

namespace lumograph::app {

class SidebarModel;

// Draws the sidebar's rows. A section header: the section's name and, at the right, its
// number of photos, in a band at the bottom of its row. A photo row: the 52 by 40
// thumbnail turned by the photo's quarter turns and cut by its rounded frame (a placeholder
// with a small busy mark while it loads), the title and the capture time, and a
// "Before"/"After" capsule for a paired photo.
//
// Every row is one height, headers too, so that the list places rows by arithmetic: a
// list that asks each row its height does so for every row after each insert, remove or
// move, which at tens of thousands of photos froze the window.
//
// Threads: main thread only.
class SidebarDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int rowHeight = 46;
    // The part of a header's row its name is drawn in, at the bottom: the rest is the
    // space above it.
    static constexpr int sectionBand = 30;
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
