/*
 * Shows one section as a row with its name, photo count and delete button. Typing and deleting go
 * to the model under the section's id, not its position, so they hold after a reorder. Each report
 * change comes back through follow(), which reads all three parts anew.
 */
#include "section_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

#include "sheet_icons.h"
#include "sheet_style.h"

namespace lumograph::app {

QString SectionRow::countText(std::size_t count) {
    return QString::number(static_cast<qulonglong>(count)) + QStringLiteral(" photos");
}

SectionRow::SectionRow(AppModel& model, const Uuid& sectionID, QWidget* parent)
    : QWidget(parent), model_(model), sectionID_(sectionID) {
    setObjectName("sectionRow");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(8);

    // The name field takes presses as text selection; the handle (like the count) leaves
    // them to the list, which drags the row.
    auto* handle = new QLabel;
    handle->setObjectName("dragHandle");
    handle->setPixmap(dragHandleIcon(this->palette()).pixmap(16, 16));
    handle->setCursor(Qt::OpenHandCursor);
    handle->setToolTip(QStringLiteral("Drag to reorder"));
    row->addWidget(handle);

    name_ = new QLineEdit;
    name_->setObjectName("sectionName");
    name_->setFrame(false);
    name_->setPlaceholderText(QStringLiteral("Name"));
    name_->setAccessibleName(QStringLiteral("Section name"));
    // Plain: no field background, the row shows through.
    QPalette palette = name_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    name_->setPalette(palette);
    row->addWidget(name_, 1);
    // textEdited fires for the user's typing but not for text set by code, so follow() does not
    // start another rename.
    connect(name_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.renameSection(sectionID_, text); });

    count_ = sheet_style::label({}, sheet_style::caption(font()), true);
    count_->setObjectName("sectionCount");
    row->addWidget(count_);

    delete_ = new QToolButton;
    delete_->setObjectName("deleteSection");
    delete_->setAutoRaise(true);
    // Reachable with Tab, but a click does not take the focus from a name being edited.
    delete_->setFocusPolicy(Qt::TabFocus);
    delete_->setIcon(deleteRowIcon(palette));
    delete_->setIconSize(QSize(16, 16));
    row->addWidget(delete_);
    connect(delete_, &QToolButton::clicked, this, [this] { model_.deleteSection(sectionID_); });

    connect(&model_, &AppModel::reportChanged, this, &SectionRow::follow);
    // Fills the name, count and button now, as no report change has been announced to this row
    // yet.
    follow();
}

void SectionRow::follow() {
    const Report& report = model_.report();
    const ReportSection* section = report.section(sectionID_);
    if (!section) return;  // deleted: the list replaces this row
    const QString name = QString::fromStdString(section->name);
    // Also runs after a rename typed in this very field, when a plain setText would move the
    // cursor to the end.
    sheet_style::setTextKeepingCursor(name_, name);
    // Counted anew by going through all photos on every report change, so no stored count can fall
    // behind the report.
    const auto count = std::count_if(report.photos.begin(), report.photos.end(),
                                      [&](const ReportPhoto& p) { return p.sectionID == sectionID_; });
    count_->setText(countText(static_cast<std::size_t>(count)));
    delete_->setAccessibleName(QStringLiteral("Delete section ") + name);
    // The last section cannot be deleted from here: with two, both buttons work, and once one is
    // gone the other row's is disabled.
    delete_->setEnabled(report.sections.size() >= 2);
}

}  // namespace lumograph::app
