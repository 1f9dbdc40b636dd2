/*
 * Works out the caption of one photo from the report and shows it as a headline, a stamp and a
 * note under each other. The texts come from the report renderer, so the preview words them as the
 * printed page does. lines() uses only the model and touches no widget; its result is handed to
 * setLines(), while setRoom() supplies the space available. Both store what they get and refit the
 * labels through showLines(), so they can be called in either order.
 */
#include "caption_preview.h"

#include <QLabel>
#include <QVBoxLayout>

#include "lumograph/render/report_renderer.h"
#include "shown_text.h"

namespace lumograph::app {

namespace {

QLabel* line(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Plain text keeps characters such as "<" in a user's title or note from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    return label;
}

}  // namespace

CaptionPreview::Lines CaptionPreview::lines(const AppModel& model, const ReportPhoto& photo) {
    const Report& report = model.report();
    ReportItem item = ReportItem::single(photo.id);
    // A photo in a pair is captioned as the pair, so its before and after photos give the same
    // lines.
    if (const PhotoPair* pair = report.pairContaining(photo.id)) item = ReportItem::pair(pair->before, pair->after);
    // What the caption needs is on the page that prints it: its content holds that page's
    // photos, not a copy of the whole report.
    const ReportLayout& layout = model.layout();
    const ReportPage* page = nullptr;
    // Page numbers start at 1 and the vector at 0, so page 3 is looked for at index 2. The page is
    // used only if its own number agrees; otherwise the pointer stays null and the content of the
    // whole report is used.
    if (const auto found = layout.pageOf.find(photo.id); found != layout.pageOf.end()) {
        const auto at = static_cast<std::size_t>(found->second - 1);
        if (found->second >= 1 && at < layout.pages.size() && layout.pages[at].number == found->second) page = &layout.pages[at];
    }
    const ReportRenderer::CaptionParts parts =
        ReportRenderer::captionParts(item, page != nullptr ? model.content({page}) : model.content());
    const QString title = QString::fromStdString(parts.title);
    const QString stamp = QString::fromStdString(parts.stamp);
    const QString note = QString::fromStdString(parts.note);

    Lines lines;
    const auto& numbers = model.layout().numbers;
    // Numbers are kept by item, so a pair has a single one. Item 7 gives a headline starting "7.
    // ".
    const auto number = numbers.find(item.id());
    if (number != numbers.end() && report.settings.numberPhotos) {
        lines.headline = QString::number(number->second) + QStringLiteral(".  ");
    }
    lines.headline += title;
    lines.stamp = stamp;
    if (report.settings.showNotes) lines.note = note;
    lines.accessibleText = QStringLiteral("Caption as printed: ") + title + QStringLiteral(". ") + stamp +
                           QStringLiteral(". ") + note;
    return lines;
}

CaptionPreview::CaptionPreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("captionPreview"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    headline_ = line(this, "captionHeadline");
    QFont bold = headline_->font();
    bold.setBold(true);
    headline_->setFont(bold);
    stamp_ = line(this, "captionStamp");
    stamp_->setForegroundRole(QPalette::PlaceholderText);
    note_ = line(this, "captionNote");
    note_->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(headline_);
    column->addWidget(stamp_);
    column->addWidget(note_);
    column->addStretch(1);
    // Comes last because it uses all three labels; it starts the preview with the stamp and note
    // hidden.
    setLines({});
}

void CaptionPreview::setLines(const Lines& lines) {
    lines_ = lines;
    showLines();
    // An empty line is hidden so that it takes neither height nor spacing in the column.
    stamp_->setVisible(!lines.stamp.isEmpty());
    note_->setVisible(!lines.note.isEmpty());
    setAccessibleName(lines.accessibleText);
}

void CaptionPreview::setRoom(int width, int height) {
    if (room_ == QSize(width, height)) return;
    room_ = QSize(width, height);
    showLines();
}

// Fits from the full texts in lines_, not from what the labels show, so a larger room isn't
// limited by an earlier, smaller one. Each label's own font is measured, which matters for the
// bold headline.
void CaptionPreview::showLines() {
    const auto show = [this](QLabel* label, const QString& text) {
        const QString shown = ShownText::forWrapping(text, label->fontMetrics(), room_.width(), room_.height());
        if (label->text() != shown) label->setText(shown);
    };
    show(headline_, lines_.headline);
    show(stamp_, lines_.stamp);
    show(note_, lines_.note);
}

}  // namespace lumograph::app
