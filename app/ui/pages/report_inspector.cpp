/*
 * Builds a scrolling form that edits the report's settings, the company profile and the logo, and
 * keeps the form in step with the model. A change in a widget goes straight into the model through
 * an edit call. The way back is a list of followers, small functions that each copy something from
 * the model into the widgets. The constructor fills that list while it builds the rows, ties
 * follow() to the model's change signals and then runs it once for the first values. Followers
 * that could set off a widget's change signal block it first, so that the two directions never
 * chase each other. The logo's picture stands apart: it is drawn on show, on a logo change and on
 * a move to another screen.
 */
#include "report_inspector.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

#include "lumograph/captions/caption_template.h"
#include "lumograph/model/date_style.h"
#include "lumograph/model/paper.h"
#include "lumograph/model/per_page.h"
#include "wheel_guard.h"

namespace lumograph::app {

namespace {

// Hands the new form back through `form`, replacing the one before. The constructor passes the
// same variable each time, so rows added after a call land in that newest section, and a form
// needed later must be stored first.
QGroupBox* section(QVBoxLayout* column, const QString& title, QFormLayout*& form) {
    auto* box = new QGroupBox(title);
    form = new QFormLayout(box);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(box);
    return box;
}

// Sets the field's text only when it differs, so typing keeps its cursor.
void setTextKeepingCursor(QLineEdit* field, const QString& text) {
    if (field->text() == text) return;
    const QSignalBlocker blocker(field);
    const int cursor = field->cursorPosition();
    field->setText(text);
    // setText leaves the cursor at the end, so the old position is put back, cut to the new
    // length: a cursor at 8 in a text that is now 5 long lands at 5.
    field->setCursorPosition(std::min(cursor, static_cast<int>(text.size())));
}

// The model counts seconds as a double and Qt counts whole milliseconds, so the product is
// rounded, not cut: 1.9996 s becomes 2000 ms, not 1999. The result is in local time, so its date()
// is the calendar day the user sees.
QDateTime localDateTime(DateTime date) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(date.unixSeconds() * 1000.0)));
}

// The entries of the date style list. They are fixed texts, not output of the caption code, so a
// new style needs its own case here or its entry is blank. Day 14 cannot be taken for a month,
// which makes the order of day and month plain.
QString exampleDate(DateStyle style) {
    switch (style) {
        case DateStyle::medium: return QStringLiteral("Oct 14, 2026");
        case DateStyle::numeric: return QStringLiteral("10/14/2026");
        case DateStyle::iso: return QStringLiteral("2026-10-14");
    }
    return {};
}

}  // namespace

// This text tells the user what is sent, so it has to change together with what the lookup sends.
QString ReportInspector::lookupExplanation(bool on) {
    if (on) {
        return QStringLiteral(
            "Each photo's GPS position goes to the map service to find its street address (photos taken at the "
            "same spot share one lookup). The photos themselves never leave this computer.");
    }
    return QStringLiteral("Off: places show as GPS coordinates, and no position is sent anywhere.");
}

// Adds a text row bound to the model by two functions, which get the model as an argument and so
// need no captures. A keystroke runs `write`; when follow() then runs, `read` gives back the same
// text and the field is left alone.
QLineEdit* ReportInspector::textField(QFormLayout* form, const QString& label, const QString& prompt,
                                      const char* name, std::function<std::string(const AppModel&)> read,
                                      std::function<void(AppModel&, const std::string&)> write) {
    auto* field = new QLineEdit;
    field->setObjectName(name);
    field->setPlaceholderText(prompt);
    form->addRow(label, field);
    // textEdited comes from the user's edits, not from setText, so a follower filling the field
    // never writes to the model.
    connect(field, &QLineEdit::textEdited, this,
            [this, write](const QString& text) { write(model_, text.toStdString()); });
    followers_.push_back([this, field, read] { setTextKeepingCursor(field, QString::fromStdString(read(model_))); });
    return field;
}

// Adds a checkbox bound to one bool of the settings, named by a pointer to member, so the same
// code reads and writes whichever setting the caller passes.
QCheckBox* ReportInspector::toggle(QFormLayout* form, const QString& label, const char* name,
                                   bool ReportSettings::* field) {
    auto* box = new QCheckBox(label);
    box->setObjectName(name);
    form->addRow(box);
    // Unlike textEdited, toggled also fires when code changes the box. The follower therefore
    // blocks signals, and the comparison here stops an edit that would change nothing.
    connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
        if (model_.report().settings.*field == on) return;
        model_.editReport([&](Report& r) { r.settings.*field = on; });
    });
    followers_.push_back([this, box, field] {
        const QSignalBlocker blocker(box);
        box->setChecked(model_.report().settings.*field);
    });
    return box;
}

ReportInspector::ReportInspector(AppModel& model, QWidget* parent) : QScrollArea(parent), model_(model) {
    setObjectName("reportInspector");
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    body->setMinimumWidth(0);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);

    // Report.
    QFormLayout* form = nullptr;
    section(column, QStringLiteral("Report"), form);
    // The inner function holds `v` by reference, so it counts on editReport running it before
    // returning. The same goes for the other edits below.
    textField(form, "Title", {}, "title", [](const AppModel& m) { return m.report().settings.title; },
              [](AppModel& m, const std::string& v) { m.editReport([&](Report& r) { r.settings.title = v; }); });
    textField(form, "Prepared for", "Client or owner", "client",
              [](const AppModel& m) { return m.report().settings.client; },
              [](AppModel& m, const std::string& v) { m.editReport([&](Report& r) { r.settings.client = v; }); });
    textField(form, "Site", "Address or job name", "site",
              [](const AppModel& m) { return m.report().settings.siteAddress; },
              [](AppModel& m, const std::string& v) { m.editReport([&](Report& r) { r.settings.siteAddress = v; }); });
    auto* date = new QDateEdit;
    date->setObjectName("reportDate");
    date->setCalendarPopup(true);
    form->addRow(QStringLiteral("Date"), date);
    connect(date, &QDateEdit::dateChanged, this, [this](QDate day) {
        // A new calendar day, at the same time of day as before.
        const QDateTime before = localDateTime(model_.report().settings.reportDate);
        if (before.date() == day) return;
        // Built from the day and the clock time, not by adding days of 24 hours: 14:30 stays 14:30
        // even when the clocks change between the two dates.
        const QDateTime after(day, before.time(), QTimeZone::systemTimeZone());
        model_.editReport([&](Report& r) {
            r.settings.reportDate = DateTime::fromUnix(static_cast<double>(after.toMSecsSinceEpoch()) / 1000.0);
        });
    });
    followers_.push_back([this, date] {
        const QSignalBlocker blocker(date);
        date->setDate(localDateTime(model_.report().settings.reportDate).date());
    });
    textField(form, "Prepared by", "Your name", "preparedBy",
              [](const AppModel& m) { return m.report().settings.preparedBy; },
              [](AppModel& m, const std::string& v) { m.editReport([&](Report& r) { r.settings.preparedBy = v; }); });

    // Company.
    section(column, QStringLiteral("Company"), form);
    textField(form, "Name", {}, "companyName", [](const AppModel& m) { return m.company().name; },
              [](AppModel& m, const std::string& v) { m.editCompany([&](CompanyProfile& c) { c.name = v; }); });
    auto* details = new QPlainTextEdit;
    details->setObjectName("companyDetails");
    details->setPlaceholderText(QStringLiteral("Phone, email, website (one per line)"));
    details->setTabChangesFocus(true);
    const int line = details->fontMetrics().lineSpacing();
    // Between two and four lines of text plus 12 pixels: with a line spacing of 17 the box may be
    // 46 to 80 pixels tall.
    details->setMinimumHeight(2 * line + 12);
    details->setMaximumHeight(4 * line + 12);
    form->addRow(QStringLiteral("Details"), details);
    // textChanged also fires for changes made by code, so text the model already has is dropped
    // here.
    connect(details, &QPlainTextEdit::textChanged, this, [this, details] {
        const std::string text = details->toPlainText().toStdString();
        if (text == model_.company().details) return;
        model_.editCompany([&](CompanyProfile& c) { c.details = text; });
    });
    followers_.push_back([this, details] {
        const QString text = QString::fromStdString(model_.company().details);
        // setPlainText would send the cursor to the start and drop the undo history, so after the
        // user's own keystroke, when both texts agree, the box must not be touched.
        if (details->toPlainText() == text) return;
        const QSignalBlocker blocker(details);
        details->setPlainText(text);
    });
    // The logo on a line of its own, its buttons under it: the three side by side are
    // wider than the column leaves the field.
    auto* logoRow = new QWidget;
    auto* logoLayout = new QVBoxLayout(logoRow);
    logoLayout->setContentsMargins(0, 0, 0, 0);
    logoImage_ = new QLabel;
    logoImage_->setObjectName("logoImage");
    logoImage_->setAccessibleName(QStringLiteral("Your logo"));
    // A line as tall as the tallest logo, so that the row's label stands beside the logo.
    logoImage_->setMinimumHeight(32);
    logoImage_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    logoLayout->addWidget(logoImage_, 0, Qt::AlignLeft);
    auto* logoButtons = new QHBoxLayout;
    removeLogo_ = new QPushButton(QStringLiteral("Remove"));
    removeLogo_->setObjectName("removeLogo");
    // Made without a text: the follower below names it by whether there is a logo yet.
    chooseLogo_ = new QPushButton;
    chooseLogo_->setObjectName("chooseLogo");
    logoButtons->addWidget(removeLogo_);
    logoButtons->addWidget(chooseLogo_);
    logoButtons->addStretch(1);
    logoLayout->addLayout(logoButtons);
    form->addRow(QStringLiteral("Logo"), logoRow);
    connect(removeLogo_, &QPushButton::clicked, this, [this] { model_.removeLogo(); });
    connect(chooseLogo_, &QPushButton::clicked, this, [this] { model_.chooseLogo(); });
    followers_.push_back([this] {
        const ImageRef& logo = model_.logo();
        logoImage_->setVisible(logo != nullptr);
        removeLogo_->setVisible(logo != nullptr);
        chooseLogo_->setText(logo ? QStringLiteral("Change\u2026") : QStringLiteral("Choose\u2026"));
    });
    // Drawn when shown and when the logo changes, not on every keystroke of the report.
    connect(&model_, &AppModel::logoChanged, this, &ReportInspector::drawLogo);

    // Layout.
    section(column, QStringLiteral("Layout"), form);
    // Kept because `form` moves on to the next section, while the last follower still has to hide
    // a row in this one.
    layoutForm_ = form;
    auto* perPageRow = new QWidget;
    auto* perPageLayout = new QHBoxLayout(perPageRow);
    perPageLayout->setContentsMargins(0, 0, 0, 0);
    perPageLayout->setSpacing(0);
    auto* perPage = new QButtonGroup(this);
    for (PerPage value : allCases<PerPage>()) {
        auto* button = new QPushButton(QString::number(rawValue(value)));
        button->setObjectName(QStringLiteral("perPage%1").arg(rawValue(value)));
        button->setCheckable(true);
        button->setFixedWidth(40);
        // The raw value serves as the button's id, so a click leads back to the enum, and the
        // follower finds its button, without a table between them.
        perPage->addButton(button, static_cast<int>(rawValue(value)));
        perPageLayout->addWidget(button);
    }
    perPageLayout->addStretch(1);
    form->addRow(QStringLiteral("Photos per page"), perPageRow);
    connect(perPage, &QButtonGroup::idClicked, this, [this](int id) {
        const auto value = enumFromRaw<PerPage>(static_cast<std::int64_t>(id));
        // A click on the button already checked also arrives here and must not count as an edit;
        // an id that is no PerPage value is ignored.
        if (!value || *value == model_.report().settings.perPage) return;
        model_.editReport([&](Report& r) { r.settings.perPage = *value; });
    });
    followers_.push_back([this, perPage] {
        if (QAbstractButton* button = perPage->button(static_cast<int>(rawValue(model_.report().settings.perPage)))) {
            const QSignalBlocker blocker(perPage);
            // The group is exclusive by default, so checking this button unchecks the one before.
            button->setChecked(true);
        }
    });
    auto* paper = new QComboBox;
    paper->setObjectName("paper");
    for (Paper value : allCases<Paper>()) paper->addItem(QString::fromStdString(std::string(label(value))));
    form->addRow(QStringLiteral("Paper"), paper);
    // activated comes from the user's choice, even of the entry already shown, hence the
    // comparison. The index is a position in allCases, the order in which the list was filled.
    connect(paper, &QComboBox::activated, this, [this](int index) {
        const Paper value = allCases<Paper>()[static_cast<std::size_t>(index)];
        if (value != model_.report().settings.paper) model_.editReport([&](Report& r) { r.settings.paper = value; });
    });
    followers_.push_back([this, paper] {
        const QSignalBlocker blocker(paper);
        // Relies on letter being the first of the paper sizes and on there being one other. With
        // more sizes or another order the row would have to be searched for, as the dates list
        // does.
        paper->setCurrentIndex(model_.report().settings.paper == Paper::letter ? 0 : 1);
    });
    toggle(form, "Landscape", "landscape", &ReportSettings::landscape);
    toggle(form, "Cover page", "includeCover", &ReportSettings::includeCover);
    coverPhotoToggle_ = toggle(form, "Photo on the cover", "coverShowsPhoto", &ReportSettings::coverShowsPhoto);
    coverPhotoToggle_->setToolTip(QStringLiteral("The photo you chose with Photo \u203A Use on the Cover, else the first one"));
    toggle(form, "Photo index", "includeIndex", &ReportSettings::includeIndex);
    toggle(form, "Start each section on a new page", "sectionBreaks", &ReportSettings::sectionBreaks);

    // Captions.
    section(column, QStringLiteral("Captions"), form);
    auto* templateRow = new QWidget;
    auto* templateLayout = new QHBoxLayout(templateRow);
    templateLayout->setContentsMargins(0, 0, 0, 0);
    templateLayout->setSpacing(4);
    auto* templateField = new QLineEdit;
    templateField->setObjectName("captionTemplate");
    templateField->setAccessibleName(QStringLiteral("Caption template"));
    templateLayout->addWidget(templateField, 1);
    auto* choices = new QToolButton;
    choices->setObjectName("captionTemplateChoices");
    choices->setAccessibleName(QStringLiteral("Caption template choices"));
    choices->setText(QStringLiteral("+"));
    choices->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(choices);
    for (const auto& [name, text] : CaptionTemplate::presets()) {
        // A menu reads a single & as the mark of a shortcut letter, so "A & B" is passed as "A &&
        // B" to show one.
        QAction* action = menu->addAction(QString::fromStdString(name).replace('&', "&&"));
        // The action gets its own copy of the text, since the loop's variable is long gone when
        // the entry is chosen.
        connect(action, &QAction::triggered, this, [this, text = text] { applyPreset(text); });
    }
    menu->addSeparator();
    for (const auto& [token, meaning] : CaptionTemplate::tokens()) {
        QAction* action = menu->addAction(
            QStringLiteral("Insert %1  (%2)").arg(QString::fromStdString(token), QString::fromStdString(meaning)));
        connect(action, &QAction::triggered, this, [this, token = token] { insertToken(token); });
    }
    choices->setMenu(menu);
    templateLayout->addWidget(choices);
    form->addRow(QStringLiteral("Auto line"), templateRow);
    connect(templateField, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_.editReport([&](Report& r) { r.settings.captionTemplate = text.toStdString(); });
    });
    followers_.push_back([this, templateField] {
        setTextKeepingCursor(templateField, QString::fromStdString(model_.report().settings.captionTemplate));
    });
    auto* dates = new QComboBox;
    dates->setObjectName("dateStyle");
    for (DateStyle value : allCases<DateStyle>()) dates->addItem(exampleDate(value));
    form->addRow(QStringLiteral("Dates"), dates);
    connect(dates, &QComboBox::activated, this, [this](int index) {
        const DateStyle value = allCases<DateStyle>()[static_cast<std::size_t>(index)];
        if (value != model_.report().settings.dateStyle) {
            model_.editReport([&](Report& r) { r.settings.dateStyle = value; });
        }
    });
    followers_.push_back([this, dates] {
        const auto& cases = allCases<DateStyle>();
        // The reverse of the handler above: the style's position in allCases is its row.
        const auto at = std::find(cases.begin(), cases.end(), model_.report().settings.dateStyle);
        const QSignalBlocker blocker(dates);
        dates->setCurrentIndex(static_cast<int>(at - cases.begin()));
    });
    toggle(form, "24-hour time", "clock24", &ReportSettings::clock24);
    toggle(form, "Number the photos", "numberPhotos", &ReportSettings::numberPhotos);
    toggle(form, "Print notes", "showNotes", &ReportSettings::showNotes);
    // Not made with toggle(), because switching it on also starts a lookup and its explanation
    // changes with it.
    auto* lookup = new QCheckBox(QStringLiteral("Look up street addresses"));
    lookup->setObjectName("lookUpAddresses");
    form->addRow(lookup);
    connect(lookup, &QCheckBox::toggled, this, [this](bool on) {
        if (model_.report().settings.lookUpAddresses == on) return;
        model_.editReport([&](Report& r) { r.settings.lookUpAddresses = on; });
        // The setting is stored first, so the lookup starts with it already on. As the follower
        // blocks signals, a report that arrives with the setting on starts no lookup from here.
        if (on) model_.lookUpAddresses();
    });
    lookupText_ = new QLabel;
    lookupText_->setObjectName("lookupExplanation");
    lookupText_->setTextFormat(Qt::PlainText);
    lookupText_->setWordWrap(true);
    lookupText_->setForegroundRole(QPalette::PlaceholderText);
    form->addRow(lookupText_);
    followers_.push_back([this, lookup] {
        const bool on = model_.report().settings.lookUpAddresses;
        const QSignalBlocker blocker(lookup);
        lookup->setChecked(on);
        lookupText_->setText(lookupExplanation(on));
    });

    // Header and footer.
    section(column, QStringLiteral("Header and footer"), form);
    footerForm_ = form;
    toggle(form, "Header (company, title, site, date)", "showHeader", &ReportSettings::showHeader);
    toggle(form, "Footer (page numbers)", "showFooter", &ReportSettings::showFooter);
    footerText_ = textField(form, "Footer text", QStringLiteral("Defaults to \u201CPrepared for\u201D and the client"),
                            "footerText", [](const AppModel& m) { return m.report().settings.footerText; },
                            [](AppModel& m, const std::string& v) {
                                m.editReport([&](Report& r) { r.settings.footerText = v; });
                            });
    // Rows that depend on another setting are hidden with their labels. Their values stay in the
    // model and are there again when the row comes back.
    followers_.push_back([this] {
        layoutForm_->setRowVisible(coverPhotoToggle_, model_.report().settings.includeCover);
        footerForm_->setRowVisible(footerText_, model_.report().settings.showFooter);
    });

    column->addStretch(1);
    // The panel is taller than most windows: the wheel scrolls it, never a choice in it.
    wheel_guard::guardAll(*body);
    // The body is handed over once its layout is in place, as QScrollArea requires, and belongs to
    // the scroll area from here on.
    setWidget(body);
    for (auto signal : {&AppModel::reportChanged, &AppModel::companyChanged, &AppModel::logoChanged}) {
        connect(&model_, signal, this, [this] { follow(); });
    }
    follow();
}

void ReportInspector::drawLogo() {
    const ImageRef& logo = model_.logo();
    if (!logo || !logo->page || logo->page->pixels() == nullptr) {
        logoImage_->clear();
        return;
    }
    // At most 90 by 32 points, in the screen's own pixels.
    const qreal ratio = devicePixelRatioF();
    // The image borrows the logo's pixels without copying them, so it must not outlive them. The
    // stride is passed because a row may take more bytes than its width needs.
    const QImage image(logo->page->pixels(), logo->width(), logo->height(), logo->page->stride(),
                       QImage::Format_ARGB32_Premultiplied);
    // Fits the logo into the box, enlarging a small one too. At ratio 2 the box is 180 by 64
    // pixels, so a 300 by 200 logo is scaled by 0.32, the smaller of 0.6 and 0.32, to 96 by 64.
    QPixmap pixmap = QPixmap::fromImage(image.scaled(QSize(static_cast<int>(std::lround(90 * ratio)),
                                                           static_cast<int>(std::lround(32 * ratio))),
                                                     Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Without this the label would show those 96 by 64 pixels as points, twice the intended size.
    pixmap.setDevicePixelRatio(ratio);
    logoImage_->setPixmap(pixmap);
}

void ReportInspector::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // The constructor does not draw the logo, so the first show has to; by then the screen's scale
    // is known as well.
    drawLogo();
    // On a screen of another scale the logo is drawn again at its pixels.
    if (QWindow* handle = window()->windowHandle()) {
        // Each show comes through here again, and UniqueConnection keeps the slot from being
        // connected twice. It needs a member function, which is why this is no lambda.
        connect(handle, &QWindow::screenChanged, this, &ReportInspector::drawLogo, Qt::UniqueConnection);
    }
}

// Runs the whole list whichever signal came, in the order the rows were built. A follower must not
// add to the list while it is being walked.
void ReportInspector::follow() {
    for (const auto& follower : followers_) follower();
}

// Adds the token after a space at the end of the template, wherever the cursor stands. The field
// itself is not touched here; it gets the new text through its follower.
void ReportInspector::insertToken(const std::string& token) {
    model_.editReport([&](Report& r) { r.settings.captionTemplate += " " + token; });
}

// Replaces the whole template, including what the user typed there.
void ReportInspector::applyPreset(const std::string& templateText) {
    model_.editReport([&](Report& r) { r.settings.captionTemplate = templateText; });
}

}  // namespace lumograph::app
