#pragma once

#include <QMainWindow>
#include <QPointer>

#include <map>

#include "root_layout.h"
#include "view_factory.h"

class QAbstractButton;
class QAction;
class QLabel;
class QProgressBar;
class QStackedWidget;
class QToolButton;

namespace lumograph::app {
class AppModel;
}

namespace lumograph::ui {

// The main window (objectName "main"): the sidebar, the detail pane and, while the report
// has photos, the inspector, side by side; the toolbar; the report's title as the window
// title and its photo and page count in the status bar, where announcements show too, and
// while saves fail, why changes are not being saved (without an alert, so that typing goes
// on undisturbed).
// Its minimum size holds for the whole window, menu bar, toolbar and status bar included;
// panes that need more height than that leaves them scroll.
// Above the columns sits the slot the update bar goes into ("titlebarAccessorySlot").
// The views come from the ViewFactory, each made the first time it is shown; an empty
// maker leaves a placeholder.
//
// Toolbar controls (objectNames): "addPhotos" (a menu with "addFolderOrPhotos" and
// "addFromPictures"), "viewPicker" with "viewPhoto" and "viewPages", "importProgress",
// "templates", "export".
//
// Threads: main thread only.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow(app::AppModel& model, ViewFactory views, QWidget* parent = nullptr);

    RootLayout::Detail detail() const { return detail_; }
    RootLayout::Inspector inspector() const { return inspector_; }
    // The widget shown in the detail pane / the inspector now (null without an inspector).
    QWidget* detailView() const;
    QWidget* inspectorView() const;
    QLabel* subtitleLabel() const { return subtitle_; }
    QLabel* announcementLabel() const { return announcement_; }
    // The status bar's sign that changes are not being saved (hidden while saves succeed).
    QLabel* saveFailureLabel() const { return saveFailureText_; }

    // The sign's words for a save failing for this reason.
    static QString saveFailureText(const QString& reason);

    // Icons by the names the views use, from the desktop theme or our own copies.
    static QIcon symbol(const QString& name);

    // Sizes and places the window for its screen (WindowPlacement), or as it was when it
    // was last closed where that still fits a screen. Called before it is first shown, or
    // to place it anew on the screen it was moved to.
    void restorePlacement();
    // Keeps the window's size, place and maximised state for the next launch.
    void keepPlacement() const;
    // The settings key of what keepPlacement() keeps (QWidget::saveGeometry()).
    static constexpr const char* placementKey = "mainWindowGeometry";

private:
    void buildToolbar();
    void refresh();
    void showSaveFailure();
    QWidget* makeView(const ViewFactory::ViewMaker& maker, const QString& name, QWidget* parent);

    app::AppModel& model_;
    ViewFactory views_;
    RootLayout::Detail detail_ = RootLayout::Detail::emptyReport;
    RootLayout::Inspector inspector_ = RootLayout::Inspector::none;

    QStackedWidget* detailStack_ = nullptr;
    QStackedWidget* inspectorStack_ = nullptr;
    QWidget* inspectorDivider_ = nullptr;
    std::map<RootLayout::Detail, QPointer<QWidget>> detailViews_;
    std::map<RootLayout::Inspector, QPointer<QWidget>> inspectorViews_;
    QLabel* subtitle_ = nullptr;
    QLabel* announcement_ = nullptr;
    QWidget* saveFailure_ = nullptr;
    QLabel* saveFailureText_ = nullptr;
    QToolButton* viewPhoto_ = nullptr;
    QToolButton* viewPages_ = nullptr;
    QWidget* viewPicker_ = nullptr;
    QAction* progressAction_ = nullptr;
    QToolButton* export_ = nullptr;
};

}  // namespace lumograph::ui
