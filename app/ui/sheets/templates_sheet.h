#pragma once

#include <QDialog>

#include <optional>

#include "app_model.h"

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace lumograph::app {

class NameField;

// The sheet in which a template is applied to the report, the report's setup saved as a
// template of the user's own, or one of those deleted. It lists the built-in templates
// and, when there are any, the user's. Its own state lasts one presentation: the chosen
// template (which may outlive the template it names) and the name typed for a new one.
// Applying, saving and deleting are the model's; "Template saved" is announced when a
// save was written.
//
// Threads: main thread only.
class TemplatesSheet : public QDialog {
    Q_OBJECT

public:
    explicit TemplatesSheet(AppModel& model, QWidget* parent = nullptr);

    // "2 per page · A, B · pairs photos as before/after".
    static QString detail(const ReportTemplate& reportTemplate);

    const std::optional<Uuid>& chosen() const { return chosen_; }

    void save();
    void apply();
    // The list's delete command: deletes the chosen template when it is one of the user's.
    void deleteChosenFromList();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void follow();
    void choose(std::optional<Uuid> id);
    bool chosenIsUsers() const;
    void showRowMenu(const QPoint& position);

    AppModel& model_;
    std::optional<Uuid> chosen_;
    QListWidget* list_ = nullptr;
    NameField* name_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* apply_ = nullptr;
};

}  // namespace lumograph::app
