/*
 * Builds the sections dialog: a list of row editors over a SectionListModel, a field and button
 * for a new section, and a Done button. Both the field's submitted signal and the Add button lead
 * to add(), which hands the trimmed name to the model.
 */
#include "sections_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "name_field.h"
#include "section_list_model.h"
#include "section_list_view.h"
#include "section_row_delegate.h"
#include "sheet_style.h"

namespace lumograph::app {

namespace {

constexpr int sheetWidth = 440;

}  // namespace

SectionsSheet::SectionsSheet(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName("sectionsSheet");
    setWindowTitle(QStringLiteral("Sections"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(12);

    column->addWidget(sheet_style::label(QStringLiteral("Sections"), sheet_style::title(font())));
    column->addWidget(sheet_style::label(
        QStringLiteral("Photos are grouped by section, in this order. Drag to reorder. Deleting a section moves its "
                       "photos to the one above."),
        font(), true, true));

    rows_ = new SectionListModel(model_, this);
    list_ = new SectionListView;
    list_->setObjectName("sectionList");
    list_->setAccessibleName(QStringLiteral("Sections"));
    list_->setFixedHeight(260);
    list_->setItemDelegate(new SectionRowDelegate(model_, list_));
    list_->setModel(rows_);
    list_->openRows();
    // A reset discards the view's editors, so the rows are opened again. Connected after
    // setModel(), this runs after the view's own handling of the reset.
    connect(rows_, &QAbstractItemModel::modelReset, list_, &SectionListView::openRows);
    column->addWidget(list_);

    auto* addRow = new QHBoxLayout;
    name_ = new NameField;
    name_->setObjectName("newSection");
    name_->setPlaceholderText(QStringLiteral("New section"));
    addRow->addWidget(name_, 1);
    add_ = new QPushButton(QStringLiteral("Add"));
    add_->setObjectName("addSection");
    addRow->addWidget(add_);
    column->addLayout(addRow);
    // The same test as in add(). It is also called once below, because a field that is still empty
    // has sent no textChanged to disable the button.
    const auto followName = [this] { add_->setEnabled(!sheet_style::trimSpacesAndTabs(name_->text()).isEmpty()); };
    connect(name_, &QLineEdit::textChanged, this, followName);
    connect(name_, &NameField::submitted, this, &SectionsSheet::add);
    connect(add_, &QPushButton::clicked, this, &SectionsSheet::add);
    followName();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    done_ = new QPushButton(QStringLiteral("Done"));
    done_->setObjectName("done");
    done_->setDefault(true);
    buttons->addWidget(done_);
    column->addLayout(buttons);
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);

    // Typing at once names a new section rather than renaming the first one.
    name_->setFocus();
    // The height is taken from the layout, so this comes after the last widget is added.
    sheet_style::fitToWidth(this, sheetWidth);
}

void SectionsSheet::add() {
    const QString name = sheet_style::trimSpacesAndTabs(name_->text());
    // The submitted signal does not pass through the button, so its disabled state alone would not
    // keep a blank name out.
    if (name.isEmpty()) return;
    model_.addSection(name);
    // Clearing emits textChanged, which disables Add again.
    name_->clear();
}

}  // namespace lumograph::app
