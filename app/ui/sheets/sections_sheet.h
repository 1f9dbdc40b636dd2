#pragma once

#include <QDialog>

#include "app_model.h"

class QPushButton;

namespace lumograph::app {

class NameField;
class SectionListModel;
class SectionListView;

// The sheet in which the report's sections are renamed in place, reordered by dragging,
// deleted and added. Every change is the model's and takes effect at once, so the sheet
// has nothing to cancel; its one state is the name typed for a new section.
//
// Threads: main thread only.
class SectionsSheet : public QDialog {
    Q_OBJECT

public:
    explicit SectionsSheet(AppModel& model, QWidget* parent = nullptr);

    SectionListView* list() const { return list_; }
    SectionListModel* rows() const { return rows_; }

    void add();

private:
    AppModel& model_;
    SectionListModel* rows_ = nullptr;
    SectionListView* list_ = nullptr;
    NameField* name_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* done_ = nullptr;
};

}  // namespace lumograph::app
