/*
 * Builds the templates dialog and keeps its list, buttons and chosen_ in step. Selecting a row
 * leads to choose(), which stores the id and calls follow() to set the buttons; applying, saving
 * and deleting are handed to the model. When the model reports a change in the user's templates,
 * rebuild() fills the list afresh and selects the chosen row again. The list's signals are blocked
 * while rebuild() or the Delete button alters the selection, so that chosen_ changes through
 * choose() alone.
 */
#include "templates_sheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "lumograph/model/per_page.h"
#include "name_field.h"
#include "sheet_style.h"
#include "template_row_delegate.h"

namespace lumograph::app {

namespace {

constexpr int sheetWidth = 520;

QString idText(const Uuid& id) { return QString::fromStdString(id.toString()); }

// Gives no id for a null item, a heading or an id that does not parse, so callers have one case to
// test.
std::optional<Uuid> idOf(const QListWidgetItem* item) {
    if (!item || item->data(TemplateRowDelegate::headingRole).toBool()) return std::nullopt;
    return Uuid::parse(item->data(TemplateRowDelegate::idRole).toString().toStdString());
}

bool isDeleteKey(const QKeyEvent* event) {
    // The keypad flag is ignored, so the keypad's Delete counts too; with Shift, Ctrl or another
    // modifier the key is left to others.
    return (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) &&
           (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

QString TemplatesSheet::detail(const ReportTemplate& reportTemplate) {
    QString line = QString::fromStdString(label(reportTemplate.perPage)) + QStringLiteral(" \u00B7 ");
    for (std::size_t i = 0; i < reportTemplate.sections.size(); ++i) {
        if (i > 0) line += QStringLiteral(", ");
        line += QString::fromStdString(reportTemplate.sections[i]);
    }
    if (reportTemplate.pairInOrder) line += QStringLiteral(" \u00B7 pairs photos as before/after");
    return line;
}

TemplatesSheet::TemplatesSheet(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName("templatesSheet");
    setWindowTitle(QStringLiteral("Templates"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(12);

    column->addWidget(sheet_style::label(QStringLiteral("Templates"), sheet_style::title(font())));
    column->addWidget(sheet_style::label(
        QStringLiteral("A template sets the title, sections, layout and captions. Your photos, client, site and "
                       "company stay as they are."),
        font(), true, true));

    list_ = new QListWidget;
    list_->setObjectName("templateList");
    list_->setAccessibleName(QStringLiteral("Templates"));
    list_->setFixedHeight(300);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setResizeMode(QListView::Adjust);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setItemDelegate(new TemplateRowDelegate(list_));
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter sees the list's key events before the list does; eventFilter() picks the delete
    // keys out of them.
    list_->installEventFilter(this);
    column->addWidget(list_);
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = list_->selectedItems();
        // An empty selection or one without an id clears the choice, which disables Apply and
        // hides Delete.
        choose(selected.isEmpty() ? std::nullopt : idOf(selected.front()));
    });
    connect(list_, &QWidget::customContextMenuRequested, this, &TemplatesSheet::showRowMenu);

    auto* saveRow = new QHBoxLayout;
    name_ = new NameField;
    name_->setObjectName("templateName");
    name_->setPlaceholderText(QStringLiteral("Save this report's setup as\u2026"));
    saveRow->addWidget(name_, 1);
    save_ = new QPushButton(QStringLiteral("Save as Template"));
    save_->setObjectName("saveTemplate");
    saveRow->addWidget(save_);
    column->addLayout(saveRow);
    connect(name_, &NameField::submitted, this, &TemplatesSheet::save);
    connect(name_, &QLineEdit::textChanged, this, [this] { follow(); });
    connect(save_, &QPushButton::clicked, this, &TemplatesSheet::save);

    auto* buttons = new QHBoxLayout;
    delete_ = new QPushButton(QStringLiteral("Delete"));
    delete_->setObjectName("deleteTemplate");
    buttons->addWidget(delete_);
    buttons->addStretch(1);
    close_ = new QPushButton(QStringLiteral("Close"));
    close_->setObjectName("close");
    buttons->addWidget(close_);
    apply_ = new QPushButton(QStringLiteral("Apply"));
    apply_->setObjectName("apply");
    apply_->setDefault(true);
    buttons->addWidget(apply_);
    column->addLayout(buttons);
    connect(delete_, &QPushButton::clicked, this, [this] {
        if (!chosen_) return;
        // The deletion comes first because chosen_ names its target. The choice is then dropped,
        // and the list's selection is cleared with signals blocked since there is nothing left to
        // report.
        model_.deleteTemplate(*chosen_);
        choose(std::nullopt);
        const QSignalBlocker blocker(list_);
        list_->clearSelection();
    });
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply_, &QPushButton::clicked, this, &TemplatesSheet::apply);

    connect(&model_, &AppModel::userTemplatesChanged, this, [this] { rebuild(); });
    // rebuild() ends in follow(), which reads name_ and sets the buttons, so it cannot run before
    // they have all been created.
    rebuild();
    follow();
    // Typing at once names a new template; no row looks chosen before one is.
    name_->setFocus();
    sheet_style::fitToWidth(this, sheetWidth);
}

void TemplatesSheet::rebuild() {
    // clear() would otherwise report an empty selection, and chosen_ would be lost before its row
    // is added again.
    const QSignalBlocker blocker(list_);
    list_->clear();
    const auto addHeading = [this](const QString& title) {
        auto* item = new QListWidgetItem(title, list_);
        item->setData(TemplateRowDelegate::headingRole, true);
        // Without flags a heading can be neither selected nor reached with the arrow keys.
        item->setFlags(Qt::NoItemFlags);
    };
    const auto addRow = [this](const ReportTemplate& reportTemplate, bool users) {
        const QString name = QString::fromStdString(reportTemplate.name);
        const QString line = detail(reportTemplate);
        auto* item = new QListWidgetItem(name, list_);
        item->setData(TemplateRowDelegate::idRole, idText(reportTemplate.id));
        item->setData(TemplateRowDelegate::detailRole, line);
        item->setData(TemplateRowDelegate::usersRole, users);
        // The detail is painted from a role of our own, which a screen reader does not read, so it
        // is joined to the name here.
        item->setData(Qt::AccessibleTextRole, name + QStringLiteral(", ") + line);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // The item is already in the list through its constructor, which setSelected() relies on.
        if (chosen_ && reportTemplate.id == *chosen_) item->setSelected(true);
    };
    addHeading(QStringLiteral("Built in"));
    for (const ReportTemplate& reportTemplate : ReportTemplate::builtIns()) addRow(reportTemplate, false);
    if (!model_.userTemplates().empty()) {
        addHeading(QStringLiteral("Yours"));
        for (const ReportTemplate& reportTemplate : model_.userTemplates()) addRow(reportTemplate, true);
    }
    follow();
}

void TemplatesSheet::choose(std::optional<Uuid> id) {
    chosen_ = id;
    follow();
}

bool TemplatesSheet::chosenIsUsers() const {
    if (!chosen_) return false;
    // Looked up afresh on each call, so a chosen id whose template has since been deleted no
    // longer counts as the user's.
    const auto& templates = model_.userTemplates();
    return std::any_of(templates.begin(), templates.end(), [&](const ReportTemplate& t) { return t.id == *chosen_; });
}

// Works out the buttons' state from the typed name, chosen_ and the model's templates, so it has
// to run after a change to any of them. With a built-in template chosen, for example, Apply is
// enabled and Delete stays hidden.
void TemplatesSheet::follow() {
    save_->setEnabled(!sheet_style::trimSpacesAndTabs(name_->text()).isEmpty());
    delete_->setVisible(chosenIsUsers());
    apply_->setEnabled(chosen_.has_value());
}

void TemplatesSheet::save() {
    const QString name = sheet_style::trimSpacesAndTabs(name_->text());
    if (name.isEmpty()) return;
    // A template that could not be written keeps its name in the field (the model has
    // said why) and is not announced as saved.
    if (!model_.saveTemplate(name)) return;
    // This emits textChanged, so follow() disables Save again.
    name_->clear();
    model_.announce(QStringLiteral("Template saved"));
}

void TemplatesSheet::apply() {
    if (chosen_) {
        // A copy rather than a pointer, so that the template handed to the model does not depend
        // on the list it was found in.
        std::optional<ReportTemplate> found;
        for (const ReportTemplate& t : ReportTemplate::builtIns()) {
            if (t.id == *chosen_) {
                found = t;
                break;
            }
        }
        if (!found) {
            for (const ReportTemplate& t : model_.userTemplates()) {
                if (t.id == *chosen_) {
                    found = t;
                    break;
                }
            }
        }
        // An id found in neither list applies nothing; the sheet closes all the same.
        if (found) model_.applyTemplate(*found);
    }
    accept();
}

void TemplatesSheet::deleteChosenFromList() {
    // Unlike the Delete button, this leaves chosen_ as it is. Once the template is gone, follow()
    // hides Delete, while Apply stays enabled and merely closes the sheet.
    if (chosenIsUsers()) model_.deleteTemplate(*chosen_);
}

void TemplatesSheet::showRowMenu(const QPoint& position) {
    QListWidgetItem* item = list_->itemAt(position);
    const std::optional<Uuid> id = idOf(item);
    // Over empty space the item is null, which idOf() turns into no id, so the test of id must
    // come before the item is read. Built-in templates get no menu.
    if (!id || !item->data(TemplateRowDelegate::usersRole).toBool()) return;
    auto* menu = new QMenu(this);
    menu->setObjectName("templateMenu");
    // popup() returns at once, so the menu has to outlive this method and deletes itself when
    // closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* remove = menu->addAction(QStringLiteral("Delete Template"));
    remove->setObjectName("deleteTemplateAction");
    // The id is captured by value because a rebuild may destroy the item while the menu is open.
    // It is the row under the pointer that is deleted, whichever one is chosen.
    connect(remove, &QAction::triggered, this, [this, id = *id] { model_.deleteTemplate(id); });
    menu->popup(list_->viewport()->mapToGlobal(position));
}

bool TemplatesSheet::eventFilter(QObject* watched, QEvent* event) {
    // Qt sends ShortcutOverride first, to ask whether the key is wanted here rather than as a
    // shortcut. Accepting it makes the key arrive as an ordinary KeyPress.
    if (watched == list_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isDeleteKey(key)) {
            event->accept();
            // Both events pass through here for one stroke, so the deletion is tied to the press
            // alone.
            if (event->type() == QEvent::KeyPress) deleteChosenFromList();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace lumograph::app
