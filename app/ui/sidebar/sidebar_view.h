#pragma once

#include <QWidget>

#include "app_model.h"

class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QTreeView;

namespace lumograph::app {

class ReportCard;
class SidebarDelegate;
class SidebarModel;

// The left column of the main window: the report card, the report's sections with their
// photos as one list with multiple selection, and a footer with the photo count and the
// "Sections…" button. The list's selection is the model's selection, both ways. Photos can
// be dragged to a new place within their own section; Delete asks to remove the selected
// photos. Section headers and photo rows have their context menus.
//
// Controls (objectNames): "reportCard", "sidebarList", "photoCount", "sectionsButton".
//
// Threads: main thread only.
class SidebarView : public QWidget {
    Q_OBJECT

public:
    explicit SidebarView(AppModel& model, QWidget* parent = nullptr);

    QTreeView* list() const { return list_; }
    SidebarModel* listModel() const { return listModel_; }
    ReportCard* reportCard() const { return card_; }

    // The context menus as they would open now (the caller owns them).
    QMenu* photoMenu(const Uuid& photoID, QWidget* parent = nullptr);
    QMenu* sectionMenu(const Uuid& sectionID, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showSelection();
    void takeSelection();
    PhotoIDs selectedInList() const;
    void showFooter();
    void openMenu(const QPoint& position);
    void updateBusy();
    void prepareNearby();

    AppModel& model_;
    ReportCard* card_ = nullptr;
    QTreeView* list_ = nullptr;
    SidebarModel* listModel_ = nullptr;
    SidebarDelegate* delegate_ = nullptr;
    QLabel* count_ = nullptr;
    QPushButton* sections_ = nullptr;
    QTimer* busy_ = nullptr;
    int busyPhase_ = 0;
    bool showingSelection_ = false;
};

}  // namespace lumograph::app
