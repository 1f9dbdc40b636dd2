/*
 * Shows the focused photo's caption, place in the report and metadata in a scrolling panel, and
 * sends edits to the model. The constructor builds the controls and connects them, then ties four
 * model signals to follow(), which reads the focused photo and the report afresh and refills the
 * controls. Handlers change the model rather than the report directly, and the check box and
 * section handlers call follow() at the end so that the controls show what the model made of the
 * change. photo_, partnerID_ and sectionIDs_ carry what follow() last read to the handlers.
 */
#include "photo_inspector.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app_commands.h"
#include "elided_label.h"
#include "growing_text_edit.h"
#include "link_button.h"
#include "lumograph/captions/captions.h"
#include "wheel_guard.h"

namespace lumograph::app {

namespace {

// The form belongs to the new group box, and the box gets its parent once the column's layout
// takes it in.
QFormLayout* section(QVBoxLayout* column, const QString& title, const char* name) {
    auto* box = new QGroupBox(title);
    box->setObjectName(QString::fromLatin1(name));
    auto* form = new QFormLayout(box);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignTop);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    column->addWidget(box);
    return form;
}

QLabel* valueLabel(const char* name, bool selectable = false) {
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    // Camera names and addresses come from outside the program; as plain text, anything like
    // markup in them shows as typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (selectable) label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

QString PhotoInspector::pairHelp() {
    return QStringLiteral("Or select two photos (Ctrl+click) and choose Photo \u203A Pair as Before and After (%1)")
        .arg(ui::Shortcuts::text(ui::Shortcuts::pair()));
}

QString PhotoInspector::takenText(const ReportPhoto& photo, bool clock24) {
    // The early return is what makes reading the capture time below valid.
    if (!photo.meta.captured) return QStringLiteral("No date in the photo");
    // An empty locale is the user's own.
    return fromStd(Captions::formatDate(*photo.meta.captured, DateStyle::medium, "")) + QStringLiteral(" ") +
           fromStd(Captions::formatTime(*photo.meta.captured, clock24, ""));
}

QString PhotoInspector::sizeText(const ReportPhoto& photo) {
    // These are the stored pixels: a photo turned on its side in the report keeps the same text.
    return QString::number(photo.meta.pixelWidth) + QStringLiteral(" \u00D7 ") + QString::number(photo.meta.pixelHeight) +
           QStringLiteral(" px");
}

QString PhotoInspector::partnerTitle(const Report& report, const Uuid& partnerID) {
    const ReportPhoto* partner = report.photo(partnerID);
    if (partner == nullptr) return {};
    // An uncaptioned partner goes by its file name, so the link has a title to click.
    return fromStd(partner->caption.empty() ? partner->originalName : partner->caption);
}

PhotoInspector::PhotoInspector(AppModel& model, QWidget* parent) : QScrollArea(parent), model_(model) {
    setObjectName(QStringLiteral("photoInspector"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body_ = new QWidget;
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);

    // Caption.
    captionForm_ = section(column, QStringLiteral("Caption"), "captionSection");
    caption_ = new GrowingTextEdit(1, 3, GrowingTextEdit::Return::commits);
    caption_->setObjectName(QStringLiteral("caption"));
    caption_->setPlaceholderText(QStringLiteral("e.g. Water stain under the sink"));
    caption_->setAccessibleName(QStringLiteral("Caption"));
    caption_->setAccessibleDescription(
        QStringLiteral("Printed in bold under the photo. Leave empty to use the date, time and place."));
    captionForm_->addRow(QStringLiteral("Caption"), caption_);
    // follow() fills the field without a signal, so this runs for edits made in the field. The
    // field puts its whole text in before a key or paste reaches it, so the text read here is not
    // the shortened start. The comparison keeps a text the photo already has from becoming a
    // change in the report.
    connect(caption_, &QPlainTextEdit::textChanged, this, [this] {
        if (!photo_) return;
        const std::string text = caption_->toPlainText().toStdString();
        if (text != photo_->caption) model_.setCaption(photo_->id, text);
    });
    note_ = new GrowingTextEdit(2, 6, GrowingTextEdit::Return::lineBreak);
    note_->setObjectName(QStringLiteral("note"));
    note_->setPlaceholderText(QStringLiteral("Details, measurements, what was done"));
    note_->setAccessibleName(QStringLiteral("Note"));
    captionForm_->addRow(QStringLiteral("Note"), note_);
    connect(note_, &QPlainTextEdit::textChanged, this, [this] {
        if (!photo_) return;
        const std::string text = note_->toPlainText().toStdString();
        if (text != photo_->note) model_.setNote(photo_->id, text);
    });
    ownLine_ = new QCheckBox(QStringLiteral("Type my own date and place line"));
    ownLine_->setObjectName(QStringLiteral("ownLine"));
    captionForm_->addRow(ownLine_);
    // clicked() comes from the user's action; setChecked() in follow() does not emit it, so
    // showing a photo cannot change its line.
    connect(ownLine_, &QCheckBox::clicked, this, [this](bool on) { setOwnLine(on); });
    stampField_ = new GrowingTextEdit(1, 3, GrowingTextEdit::Return::commits);
    stampField_->setObjectName(QStringLiteral("stampOverride"));
    stampField_->setAccessibleName(QStringLiteral("Date and place line"));
    captionForm_->addRow(QStringLiteral("Date and place line"), stampField_);
    connect(stampField_, &QPlainTextEdit::textChanged, this, [this] {
        if (!photo_) return;
        const std::string text = stampField_->toPlainText().toStdString();
        // An unset override compares as different from every text, even an empty one.
        if (photo_->stampOverride != text) model_.setStampOverride(text, photo_->id);
    });
    autoLine_ = valueLabel("autoLine");
    autoLine_->setForegroundRole(QPalette::PlaceholderText);
    const QString autoHelp =
        QStringLiteral("From the photo's date, time and GPS, using the caption template in the report's settings");
    autoLine_->setToolTip(autoHelp);
    captionForm_->addRow(QStringLiteral("Auto line"), autoLine_);
    // addRow() made the label from its text, so it has to be looked up to get the same tooltip.
    if (QWidget* label = captionForm_->labelForField(autoLine_)) label->setToolTip(autoHelp);

    // Place in the report.
    placeForm_ = section(column, QStringLiteral("Place in the report"), "placeSection");
    section_ = new QComboBox;
    section_->setObjectName(QStringLiteral("section"));
    // Keeps a long section name from widening the panel, which has no horizontal scroll bar to
    // reach the rest.
    section_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    section_->setMinimumContentsLength(8);
    placeForm_->addRow(QStringLiteral("Section"), section_);
    // activated() reports a choice by the user, while currentIndexChanged() would also report the
    // index follow() sets.
    connect(section_, &QComboBox::activated, this, [this](int index) { chooseSection(index); });
    pair_ = new QPushButton(QStringLiteral("Pair with Next Photo (Before/After)"));
    pair_->setObjectName(QStringLiteral("pair"));
    pair_->setToolTip(pairHelp());
    placeForm_->addRow(pair_);
    connect(pair_, &QPushButton::clicked, this, [this] { model_.pairSelection(); });
    partnerLabel_ = new QLabel;
    partnerLabel_->setObjectName(QStringLiteral("partnerLabel"));
    partnerLabel_->setTextFormat(Qt::PlainText);
    partner_ = new LinkButton;
    partner_->setObjectName(QStringLiteral("partner"));
    // As the row's label, partnerLabel_ is shown and hidden together with partner_.
    placeForm_->addRow(partnerLabel_, partner_);
    connect(partner_, &QPushButton::clicked, this, [this] {
        if (partnerID_) model_.focus(*partnerID_);
    });
    // One widget holds both buttons, so a single form row shows or hides them.
    pairButtons_ = new QWidget;
    pairButtons_->setObjectName(QStringLiteral("pairButtons"));
    auto* pairRow = new QHBoxLayout(pairButtons_);
    pairRow->setContentsMargins(0, 0, 0, 0);
    swap_ = new QPushButton(QStringLiteral("Swap Before and After"));
    swap_->setObjectName(QStringLiteral("swapPair"));
    unpair_ = new QPushButton(QStringLiteral("Unpair"));
    unpair_->setObjectName(QStringLiteral("unpair"));
    pairRow->addWidget(swap_);
    pairRow->addWidget(unpair_);
    pairRow->addStretch(1);
    placeForm_->addRow(pairButtons_);
    connect(swap_, &QPushButton::clicked, this, [this] { model_.swapFocusedPair(); });
    connect(unpair_, &QPushButton::clicked, this, [this] { model_.unpairFocused(); });
    cover_ = new QCheckBox(QStringLiteral("Use on the cover"));
    cover_->setObjectName(QStringLiteral("useOnCover"));
    placeForm_->addRow(cover_);
    connect(cover_, &QCheckBox::clicked, this, [this](bool on) { setOnCover(on); });

    // From the photo.
    metadataForm_ = section(column, QStringLiteral("From the photo"), "metadataSection");
    taken_ = valueLabel("taken");
    metadataForm_->addRow(QStringLiteral("Taken"), taken_);
    timeZone_ = valueLabel("timeZone");
    metadataForm_->addRow(QStringLiteral("Time zone"), timeZone_);
    gps_ = valueLabel("gps", true);
    metadataForm_->addRow(QStringLiteral("GPS"), gps_);
    address_ = valueLabel("address");
    metadataForm_->addRow(QStringLiteral("Address"), address_);
    camera_ = valueLabel("camera");
    metadataForm_->addRow(QStringLiteral("Camera"), camera_);
    size_ = valueLabel("size");
    metadataForm_->addRow(QStringLiteral("Size"), size_);
    // A long file name often has no space to wrap at; this label shortens it instead of asking for
    // more width.
    file_ = new ElidedLabel;
    file_->setObjectName(QStringLiteral("file"));
    metadataForm_->addRow(QStringLiteral("File"), file_);

    // Remove.
    auto* removeBox = new QGroupBox;
    removeBox->setObjectName(QStringLiteral("removeSection"));
    auto* removeRow = new QHBoxLayout(removeBox);
    remove_ = new QPushButton(QStringLiteral("Remove from Report\u2026"));
    remove_->setObjectName(QStringLiteral("removeFromReport"));
    // Works on a copy of the button's palette and changes only the text colour.
    QPalette destructive = remove_->palette();
    destructive.setColor(QPalette::ButtonText, QColor(0xc4, 0x1e, 0x1e));
    remove_->setPalette(destructive);
    removeRow->addWidget(remove_);
    removeRow->addStretch(1);
    column->addWidget(removeBox);
    connect(remove_, &QPushButton::clicked, this, [this] {
        // Passes just the focused photo, whatever else is selected.
        if (photo_) model_.confirmRemove({photo_->id});
    });

    // Takes up the spare height so that the groups stay at the top.
    column->addStretch(1);
    // The wheel scrolls the panel; one notch over "Section" would move the photo.
    wheel_guard::guardAll(*body_);
    // The scroll area owns body_ from here on; its layout and controls are already in place.
    setWidget(body_);
    // The braced list compiles only while all the signals have the same type. A signal with other
    // parameters needs a connect() of its own.
    for (auto signal : {&AppModel::reportChanged, &AppModel::focusIDChanged, &AppModel::selectionChanged,
                        &AppModel::lookupStatusChanged}) {
        connect(&model_, signal, this, [this] { follow(); });
    }
    // The first fill, as no signal announces the state the model is already in.
    follow();
}

void PhotoInspector::followText(GrowingTextEdit* field, const QString& text) { field->showText(text); }

void PhotoInspector::follow() {
    photo_ = model_.focusedPhoto();
    // Without a focused photo the panel is disabled and keeps its last contents, since the rest of
    // follow() is skipped. The handlers check photo_ for the same reason.
    body_->setEnabled(photo_.has_value());
    if (!photo_) return;
    const ReportPhoto& photo = *photo_;
    const Report& report = model_.report();

    // Caption.
    followText(caption_, fromStd(photo.caption));
    followText(note_, fromStd(photo.note));
    // An override that is set but empty still counts as an own line and keeps its field visible.
    const bool own = photo.stampOverride.has_value();
    {
        const QSignalBlocker blocker(ownLine_);
        ownLine_->setChecked(own);
    }
    if (own) followText(stampField_, fromStd(*photo.stampOverride));
    captionForm_->setRowVisible(stampField_, own);
    // The automatic line is asked for only when its row is shown; an empty one appears as a dash.
    const QString stamp = own ? QString() : model_.stamp(photo);
    autoLine_->setText(stamp.isEmpty() ? QStringLiteral("\u2014") : stamp);
    captionForm_->setRowVisible(autoLine_, !own);

    // Place in the report.
    std::vector<Uuid> ids;
    QStringList names;
    for (const ReportSection& s : report.sections) {
        // ids and names grow in step, so an index in the combo box is also an index in
        // sectionIDs_.
        ids.push_back(s.id);
        names << fromStd(s.name);
    }
    {
        const QSignalBlocker blocker(section_);
        QStringList shown;
        for (int i = 0; i < section_->count(); ++i) shown << section_->itemText(i);
        // Both lists are compared because either can change alone: a rename keeps the ids, and
        // swapping two sections of the same name keeps the names. An unchanged list is left alone,
        // as this runs on every report change and a rebuild would disturb a list the user has
        // open.
        if (ids != sectionIDs_ || names != shown) {
            section_->clear();
            section_->addItems(names);
            sectionIDs_ = ids;
        }
        const auto at = std::find(sectionIDs_.begin(), sectionIDs_.end(), photo.sectionID);
        // With sections A, B and C, a photo in C gets index 2. A section that is not found gives
        // -1, which leaves the box without a choice.
        section_->setCurrentIndex(at == sectionIDs_.end() ? -1 : static_cast<int>(at - sectionIDs_.begin()));
    }
    const PhotoPair* pair = report.pairContaining(photo.id);
    placeForm_->setRowVisible(pair_, pair == nullptr);
    pair_->setEnabled(model_.canPair());
    placeForm_->setRowVisible(partner_, pair != nullptr);
    placeForm_->setRowVisible(pairButtons_, pair != nullptr);
    // Cleared first so that an unpaired photo keeps no partner from the photo shown before.
    partnerID_.reset();
    if (pair != nullptr) {
        // In a pair with A before and B after, focusing B makes A the partner and the label
        // "After, paired with".
        const bool before = pair->before == photo.id;
        partnerID_ = before ? pair->after : pair->before;
        partnerLabel_->setText(before ? QStringLiteral("Before, paired with") : QStringLiteral("After, paired with"));
        partner_->setFullText(partnerTitle(report, *partnerID_));
    }
    {
        const QSignalBlocker blocker(cover_);
        // Asks coverPhotoID() and not the setting, so the box can be on for a photo nobody chose.
        // With the cover photo switched off, it is off for every photo.
        cover_->setChecked(report.settings.coverShowsPhoto && report.coverPhotoID() == photo.id);
    }

    // From the photo.
    taken_->setText(takenText(photo, report.settings.clock24));
    // An absent value hides its row, so the text left from an earlier photo is not seen. The
    // camera row works the same way.
    metadataForm_->setRowVisible(timeZone_, photo.meta.offset.has_value());
    if (photo.meta.offset) timeZone_->setText(QStringLiteral("UTC") + fromStd(*photo.meta.offset));
    gps_->setText(photo.meta.gps ? fromStd(photo.meta.gps->displayString()) : QStringLiteral("No location in the photo"));
    // The row needs both the report's lookup setting and a position to look up.
    metadataForm_->setRowVisible(address_, report.settings.lookUpAddresses && photo.meta.gps.has_value());
    // Without an address, the lookup's own line says why: running, stopped, or the service
    // out of reach.
    address_->setText(photo.address ? fromStd(*photo.address)
                                    : model_.lookupStatus().value_or(QStringLiteral("Not looked up yet")));
    // A found address has the normal text colour; a status line in its place is greyed.
    address_->setForegroundRole(photo.address ? QPalette::WindowText : QPalette::PlaceholderText);
    metadataForm_->setRowVisible(camera_, photo.meta.camera.has_value());
    if (photo.meta.camera) camera_->setText(fromStd(*photo.meta.camera));
    size_->setText(sizeText(photo));
    file_->setFullText(fromStd(photo.originalName));
}

void PhotoInspector::setOwnLine(bool on) {
    if (photo_) {
        // A copy, because a model signal during the change can run follow(), which replaces
        // photo_.
        const Uuid id = photo_->id;
        if (on) {
            // The own line starts as the automatic one, read before the change begins.
            const std::string line = model_.stamp(*photo_).toStdString();
            model_.update(id, [line](ReportPhoto& photo) { photo.stampOverride = line; });
        } else {
            // Drops the override altogether instead of storing an empty text, so the automatic
            // line returns.
            model_.clearStampOverride(id);
        }
    }
    follow();
}

void PhotoInspector::setOnCover(bool on) {
    if (photo_) {
        const Uuid id = photo_->id;
        if (on) {
            // The photo is chosen before the cover is told to show one; the other order would pass
            // through a state where the cover shows the previous choice.
            model_.editReport([&](Report& report) { report.settings.coverPhoto = id; });
            model_.editReport([](Report& report) { report.settings.coverShowsPhoto = true; });
        } else {
            // Only the choice is withdrawn: coverShowsPhoto stays as it was, and coverPhotoID()
            // then decides which photo the cover has.
            model_.editReport([](Report& report) { report.settings.coverPhoto.reset(); });
        }
    }
    // A check box flips itself on a click; it shows what the model says, which for the
    // first photo without a chosen cover photo stays on.
    follow();
}

void PhotoInspector::chooseSection(int index) {
    if (photo_ && index >= 0 && index < static_cast<int>(sectionIDs_.size())) {
        const Uuid id = photo_->id;
        // The index picks the section, so two sections with the same name are not confused.
        const Uuid sectionID = sectionIDs_[static_cast<std::size_t>(index)];
        // moveSelection() is told only the target section, so the focus is put on this photo
        // first.
        model_.focus(id);
        model_.moveSelection(sectionID);
    }
    // If nothing moved, this sets the combo box back to the section the photo is really in.
    follow();
}

}  // namespace lumograph::app
