#pragma once

#include <QListView>

namespace lumograph::app {

// The list of the sections sheet: rows reordered by dragging within it. Its drag image is
// the row as drawn (the rows are widgets over the list), and a finished drag removes no
// row: the drop has already asked the model to move the sections.
//
// Threads: main thread only.
class SectionListView : public QListView {
    Q_OBJECT

public:
    explicit SectionListView(QWidget* parent = nullptr);

    // Opens the row widget of every row; again after each reset, since a reset closes them.
    void openRows();

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};

}  // namespace lumograph::app
