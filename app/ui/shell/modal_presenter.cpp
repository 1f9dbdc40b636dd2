/*
 * Shows one modal piece at a time for the fields the model raises, and answers by clearing the
 * field. Model signals lead to refresh(), which updates or closes what is open, or looks for the
 * first raised piece and hands it to present(). Closing a dialog runs finished(), which clears the
 * field and queues another refresh(). current_ names the open piece and dialog_ its window; the
 * picker has the first without the second. The exception to one at a time is an error raised
 * during a sheet, which opens as a second box over that sheet.
 */
#include "modal_presenter.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "photo_picker.h"
#include "shown_text.h"

namespace lumograph::ui {

using app::AppModel;

namespace {

// The order is the priority: of several raised fields the first listed here opens and the others
// wait. The sheets stand before the error, so when both are raised the sheet opens first and the
// error is put over it. A piece missing from this list would not open at all.
constexpr ModalPresenter::Piece order[] = {
    ModalPresenter::Piece::exportSheet, ModalPresenter::Piece::templatesSheet, ModalPresenter::Piece::sectionsSheet,
    ModalPresenter::Piece::error,       ModalPresenter::Piece::notice,         ModalPresenter::Piece::newReport,
    ModalPresenter::Piece::remove,      ModalPresenter::Piece::picker,
};

// Whether the keyboard is in a field the user types into: an alert opened now would take
// the next keystroke (Space or Return would press its button).
bool typingInField() {
    // Read-only fields do not count, as keys typed there change no text. Without a focused widget
    // the casts get null and the answer is false.
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) return !line->isReadOnly();
    if (auto* text = qobject_cast<QTextEdit*>(focus)) return !text->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) return !plain->isReadOnly();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus)) return !spin->isReadOnly();
    return false;
}

bool isAlert(ModalPresenter::Piece piece) {
    return piece == ModalPresenter::Piece::error || piece == ModalPresenter::Piece::notice;
}

// Words wider than this may break anywhere in an alert; the message lines are wider.
constexpr int longestWhole = 240;

// Copies an alert's texts as the box does, without the breaks put into its long words.
class PlainCopy : public QObject {
public:
    // The filter is a child of the box it watches, so it is deleted with the box and needs no
    // other owner.
    explicit PlainCopy(QMessageBox& box) : QObject(&box), box_(box) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The type is tested first, since the cast to QKeyEvent holds for key events alone.
        // Returning false lets the box handle everything else as usual.
        if (event->type() != QEvent::KeyPress || !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            return false;
        }
        QString text = app::ShownText::withoutBreaks(box_.text());
        const QString informative = app::ShownText::withoutBreaks(box_.informativeText());
        if (!informative.isEmpty()) text += QStringLiteral("\n\n") + informative;
        QApplication::clipboard()->setText(text);
        // Taken: the box's own copying would otherwise run too and put its text, breaks included,
        // on the clipboard.
        return true;
    }

private:
    QMessageBox& box_;
};

}  // namespace

// Has to run after the texts are set: Qt makes the label for the informative text when that text
// is set, and setting a text again brings back the version without breaks. Running it again on the
// same box does no harm.
void ModalPresenter::makePlain(QMessageBox& box) {
    box.setTextFormat(Qt::PlainText);
    // updateTexts() and followErrorOverSheet() come here repeatedly with the same box. The
    // property marks that the filter is in place, so that filters do not pile up.
    if (!box.property("plainCopy").toBool()) {
        box.installEventFilter(new PlainCopy(box));
        box.setProperty("plainCopy", true);
    }
    for (QLabel* label : box.findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        // The title in bold, the message in lines of a readable length. The title gets no
        // minimum width of its own: the box wraps it only when it is wider than its
        // minimum, and would otherwise cut a long title at the edge.
        if (label->objectName() == QLatin1String("qt_msgbox_label")) {
            QFont font = label->font();
            font.setBold(true);
            label->setFont(font);
        }
        // A long path wraps anywhere within its folder names rather than running past the
        // edge, where the label would cut it; measured in the font it is shown in.
        if (!label->text().isEmpty()) {
            const QString breakable =
                app::ShownText::breakableWords(label->text(), QFontMetrics(label->font()), longestWhole);
            if (breakable != label->text()) label->setText(breakable);
        }
        // At least 300 wide, so a word left whole because it measures up to 240 still fits on one
        // line.
        if (label->objectName() == QLatin1String("qt_msgbox_informativelabel")) label->setMinimumWidth(300);
    }
}

std::unique_ptr<QMessageBox> ModalPresenter::makeStorageAlert(const QString& folder,
                                                               const std::optional<QString>& failure,
                                                               StorageHolder holder) {
    // Made without a parent, as the window may not exist yet; the caller owns the box through the
    // returned pointer.
    auto box = std::make_unique<QMessageBox>(QMessageBox::Warning, QStringLiteral("Lumograph"), QString(),
                                             QMessageBox::Ok);
    box->setObjectName(QStringLiteral("storageAlert"));
    // A write failure goes before the question of who holds the folder: when `failure` is set,
    // `holder` is not looked at.
    if (failure) {
        // Both values go into one arg() call, which fills the places in a single pass. With two
        // calls, a folder whose name contains "%2" would have the reason written into it.
        box->setText(QStringLiteral("Lumograph can't write to its storage folder (%1): %2").arg(folder, *failure));
        box->setInformativeText(
            QStringLiteral("Free some space on the disk or make the folder writable, then open Lumograph again."));
    } else if (holder == StorageHolder::anotherSession) {
        box->setText(QStringLiteral("Lumograph is already open in another session."));
        box->setInformativeText(QStringLiteral("Quit it there, then open Lumograph again."));
    } else {
        box->setText(QStringLiteral("Lumograph is already open, but it couldn't be reached."));
        box->setInformativeText(holder == StorageHolder::unreachableWithLaunchFiles
                                    ? QStringLiteral("The photos you opened weren't added. Quit Lumograph, then "
                                                     "open them again.")
                                    : QStringLiteral("Quit it, then open Lumograph again."));
    }
    // The folder's name and the system's reason are shown as they are.
    makePlain(*box);
    return box;
}

std::unique_ptr<QMessageBox> ModalPresenter::makeLockInTheWayAlert(const QString& file, const QString& kind) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Warning, QStringLiteral("Lumograph"), QString(),
                                             QMessageBox::Ok);
    // The same object name as the alert above, so code that looks for a storage alert finds
    // either.
    box->setObjectName(QStringLiteral("storageAlert"));
    box->setText(QStringLiteral("Lumograph can't open because its lock file (%1) is %2, not a file.").arg(file, kind));
    box->setInformativeText(QStringLiteral("Remove it, then open Lumograph again."));
    makePlain(*box);
    return box;
}

namespace {

// Stands in for a sheet whose view is not part of this build.
QDialog* placeholderSheet(const QString& name, QWidget* parent) {
    auto* dialog = new QDialog(parent);
    auto* layout = new QVBoxLayout(dialog);
    auto* label = new QLabel(name, dialog);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    // The Close button has the reject role, so the box emits rejected, not accepted.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->resize(420, 160);
    return dialog;
}

}  // namespace

// A child of the window, and deleted with it. The model is held by reference and has to live as
// long.
ModalPresenter::ModalPresenter(AppModel& model, QWidget& window, ViewFactory views)
    : QObject(&window), model_(model), window_(&window), views_(std::move(views)) {
    for (auto signal : {&AppModel::exportShownChanged, &AppModel::templatesShownChanged,
                        &AppModel::sectionsShownChanged, &AppModel::errorChanged, &AppModel::noticeChanged,
                        &AppModel::newReportConfirmChanged, &AppModel::removeConfirmChanged,
                        &AppModel::photosPickerShownChanged})
        connect(&model_, signal, this, &ModalPresenter::refresh);
    // An alert held back while the user types opens once the keyboard leaves the field.
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Covers both places where an alert can wait: with nothing open it may open over the
        // window, and with a sheet open it may open over that sheet. Moving from one field to
        // another changes nothing.
        connect(application, &QApplication::focusChanged, this, [this] {
            if (typingInField()) return;
            if (!current_) {
                refresh();
            } else {
                followErrorOverSheet();
            }
        });
    }
    // Fields raised before this object was made sent their signal to nobody, so they are looked up
    // once here.
    refresh();
}

QString ModalPresenter::removeTitle(std::size_t count) {
    // One photo has a wording of its own; other counts, 0 included, take the plural: 3 gives
    // "Remove 3 photos from the report?".
    if (count == 1) return QStringLiteral("Remove this photo from the report?");
    return QStringLiteral("Remove ") + QString::number(static_cast<qulonglong>(count)) +
           QStringLiteral(" photos from the report?");
}

// The field in the model behind each piece. clear() is its counterpart and has to name the same
// field: a piece that clear() leaves raised would open again on the next refresh().
bool ModalPresenter::raised(Piece piece) const {
    switch (piece) {
        case Piece::exportSheet: return model_.exportShown();
        case Piece::templatesSheet: return model_.templatesShown();
        case Piece::sectionsSheet: return model_.sectionsShown();
        case Piece::error: return model_.error().has_value();
        case Piece::notice: return model_.notice().has_value();
        case Piece::newReport: return model_.newReportConfirm();
        case Piece::remove: return model_.removeConfirm().has_value();
        case Piece::picker: return model_.photosPickerShown();
    }
    return false;
}

void ModalPresenter::clear(Piece piece) {
    switch (piece) {
        case Piece::exportSheet: model_.setExportShown(false); break;
        case Piece::templatesSheet: model_.setTemplatesShown(false); break;
        case Piece::sectionsSheet: model_.setSectionsShown(false); break;
        case Piece::error: model_.setError(std::nullopt); break;
        case Piece::notice: model_.setNotice(std::nullopt); break;
        case Piece::newReport: model_.setNewReportConfirm(false); break;
        case Piece::remove: model_.setRemoveConfirm(std::nullopt); break;
        case Piece::picker: model_.setPhotosPickerShown(false); break;
    }
}

void ModalPresenter::refresh() {
    if (current_) {
        // Still wanted: the open dialog stays, with its texts brought up to date, and other raised
        // pieces go on waiting.
        if (raised(*current_)) {
            updateTexts();
            followErrorOverSheet();
            return;
        }
        // Its field was cleared: close it. The picker has no window of ours to close; its
        // answer is dropped when it comes.
        const Piece piece = *current_;
        // The state is emptied before the dialog closes, so that a call coming back here meanwhile
        // does not take the closing piece for an open one.
        current_.reset();
        dropErrorOverSheet();
        if (QDialog* dialog = dialog_) {
            dialog_ = nullptr;
            // Disconnected before done(), which emits finished: the handler from present() would
            // otherwise take this for the user's answer and clear the field a second time.
            dialog->disconnect(this);
            dialog->done(QDialog::Rejected);
            dialog->deleteLater();
        }
        Q_UNUSED(piece);
    }
    for (Piece piece : order) {
        // An alert waits while the user types into a field, so that it takes none of the
        // keys typed there; the pieces after it may open.
        if (raised(piece) && !(isAlert(piece) && typingInField())) {
            // A save failure put right while its alert waited is no longer true. Clearing
            // the error comes back here.
            if (piece == Piece::error && model_.errorOutdated()) {
                clear(piece);
                return;
            }
            present(piece);
            return;
        }
    }
}

void ModalPresenter::present(Piece piece) {
    // Set before anything opens, so that a refresh() arriving meanwhile sees this piece as taken
    // and does not open a second one.
    current_ = piece;
    if (piece == Piece::picker) {
        app::PhotoPicker* picker = model_.photoPicker();
        if (!picker) {
            // Without a picker the request is dropped and its field cleared; left raised, it would
            // be tried again on each refresh() that reaches it.
            current_.reset();
            clear(piece);
            return;
        }
        // The answer may come long after this call returns, even after the presenter is gone, so
        // the callback holds a QPointer and tests it before using anything.
        QPointer<ModalPresenter> self(this);
        picker->pick([self](std::vector<app::PhotoItem> items) {
            // An answer that comes after the field was cleared, or while another piece is open, is
            // dropped.
            if (!self || self->current_ != Piece::picker) return;
            self->current_.reset();
            self->model_.setPhotosPickerShown(false);
            // An empty answer means nothing was chosen; the items already in the model are then
            // left as they are.
            if (!items.empty()) {
                self->model_.setPhotoItems(items);
                self->model_.importPhotoItems(self->model_.photoItems());
            }
            self->refresh();
        });
        return;
    }
    QDialog* dialog = nullptr;
    switch (piece) {
        case Piece::exportSheet:
        case Piece::templatesSheet:
        case Piece::sectionsSheet: dialog = makeSheet(piece); break;
        case Piece::error:
        case Piece::notice: dialog = makeAlert(piece, window_); break;
        case Piece::newReport:
        case Piece::remove: dialog = makeConfirmation(piece); break;
        case Piece::picker: break;
    }
    dialog_ = dialog;
    // Blocks the window it belongs to and not the whole application, so the Settings window stays
    // usable.
    dialog->setWindowModality(Qt::WindowModal);
    takeQuit(*dialog);
    connect(dialog, &QDialog::finished, this, [this, piece, dialog] {
        // Acts for the current dialog only; when dialog_ has moved on, this answer belongs to a
        // piece already dealt with.
        if (dialog_ != dialog) return;
        dialog_ = nullptr;
        // Takes the box away without clearing the error: its field stays raised, so the message
        // opens again over the window once the sheet is gone.
        dropErrorOverSheet();
        dialog->deleteLater();
        // A confirmation acts when its destructive button closed it, before its field is
        // cleared.
        auto* box = qobject_cast<QMessageBox*>(dialog);
        // The button is recognised by the object name that makeConfirmation() gives it. Cancel,
        // Escape and closing the window do not match and change nothing in the report.
        if (box && box->clickedButton() && box->clickedButton()->objectName() == QLatin1String("confirm")) {
            if (piece == Piece::newReport) model_.newReport();
            if (piece == Piece::remove) {
                // The ids are copied out of the model first, so they stay valid if removing the
                // photos clears the field they came from.
                if (const auto ids = model_.removeConfirm()) model_.removePhotos(*ids);
            }
        }
        finished(piece);
    });
    dialog->open();
    // An error may have been raised before the sheet opened. No new signal would come for it, so
    // it is checked here.
    followErrorOverSheet();
}

void ModalPresenter::followErrorOverSheet() {
    // Confirmations are left out: an error raised during one waits until it has closed and then
    // opens over the window.
    const bool sheet = current_ == Piece::exportSheet || current_ == Piece::templatesSheet ||
                       current_ == Piece::sectionsSheet;
    // Also takes down a box already up when the model has cleared its error, or when the sheet
    // under it has gone.
    if (!sheet || !dialog_ || !model_.error()) {
        dropErrorOverSheet();
        return;
    }
    if (errorOverSheet_) {
        errorOverSheet_->setText(model_.errorTitle().value_or(errorTitle));
        errorOverSheet_->setInformativeText(*model_.error());
        makePlain(*errorOverSheet_);
        return;
    }
    // As over the window: not while the user types into a field of the sheet, and not
    // once what it tells was put right meanwhile.
    if (typingInField()) return;
    if (model_.errorOutdated()) {
        // The box is not made at all. Clearing the field sends errorChanged, which leads back here
        // through refresh(), this time with no error to show.
        model_.setError(std::nullopt);
        return;
    }
    // The parent is the sheet, not the window, so the box lies above the sheet and blocks it.
    QMessageBox* box = makeAlert(Piece::error, dialog_);
    errorOverSheet_ = box;
    box->setWindowModality(Qt::WindowModal);
    takeQuit(*box);
    connect(box, &QDialog::finished, this, [this, box] {
        if (errorOverSheet_ != box) return;
        // Emptied before the error is cleared, since that signal leads to dropErrorOverSheet(),
        // which would otherwise close this box a second time.
        errorOverSheet_ = nullptr;
        box->deleteLater();
        model_.setError(std::nullopt);
    });
    box->open();
}

// The window it covers takes no shortcut while it is up; Quit still works from it.
void ModalPresenter::takeQuit(QWidget& dialog) const {
    // The action itself is shared, not copied, so the dialog answers to the same shortcut and
    // follows the same enabled state. Without a window or an action named "quit" nothing is added.
    if (QAction* quit = window_ ? window_->findChild<QAction*>(QStringLiteral("quit")) : nullptr) dialog.addAction(quit);
}

void ModalPresenter::dropErrorOverSheet() {
    QMessageBox* box = errorOverSheet_;
    if (!box) return;
    errorOverSheet_ = nullptr;
    // As in refresh(), disconnected first: closing the box here is not the user's OK, and the
    // handler would clear an error that has yet to be read.
    box->disconnect(this);
    box->done(QDialog::Rejected);
    box->deleteLater();
}

void ModalPresenter::finished(Piece piece) {
    // Emptied before clear(), so that the signal from the cleared field does not find this piece
    // still open.
    current_.reset();
    clear(piece);
    // The next piece opens once this one has gone.
    if (refreshQueued_) return;
    // One queued refresh() is enough, however many pieces finish before the event loop comes
    // round.
    refreshQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        refreshQueued_ = false;
        // Something may have opened between queuing and now; then there is nothing to look for.
        if (!current_) refresh();
    });
}

QDialog* ModalPresenter::makeSheet(Piece piece) {
    const ViewFactory::SheetMaker* maker = nullptr;
    QString name;
    switch (piece) {
        case Piece::exportSheet: maker = &views_.exportSheet; name = QStringLiteral("exportSheet"); break;
        case Piece::templatesSheet: maker = &views_.templatesSheet; name = QStringLiteral("templatesSheet"); break;
        default: maker = &views_.sectionsSheet; name = QStringLiteral("sectionsSheet"); break;
    }
    QDialog* dialog = *maker ? (*maker)(model_, window_) : nullptr;
    // Used for an empty maker and for one that returned null, so that present() gets a dialog in
    // either case.
    if (!dialog) dialog = placeholderSheet(name, window_);
    // A name the view chose for itself is kept; the piece's name fills in when there is none.
    if (dialog->objectName().isEmpty()) dialog->setObjectName(name);
    return dialog;
}

QMessageBox* ModalPresenter::makeAlert(Piece piece, QWidget* parent) {
    auto* box = new QMessageBox(parent);
    box->setWindowTitle(QStringLiteral("Lumograph"));
    if (piece == Piece::error) {
        box->setObjectName(QStringLiteral("errorAlert"));
        box->setIcon(QMessageBox::Warning);
        // An error without a title of its own gets the general one.
        box->setText(model_.errorTitle().value_or(errorTitle));
        box->setInformativeText(model_.error().value_or(QString()));
    } else {
        box->setObjectName(QStringLiteral("noticeAlert"));
        box->setIcon(QMessageBox::Information);
        box->setText(model_.notice().value_or(QString()));
    }
    QPushButton* ok = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ok"));
    box->setDefaultButton(ok);
    // Escape and the close button count as OK, the one button there is, so the alert can be
    // dismissed from the keyboard.
    box->setEscapeButton(ok);
    makePlain(*box);
    return box;
}

QDialog* ModalPresenter::makeConfirmation(Piece piece) {
    auto* box = new QMessageBox(window_);
    box->setWindowTitle(QStringLiteral("Lumograph"));
    box->setIcon(QMessageBox::Warning);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    QPushButton* confirm = nullptr;
    if (piece == Piece::newReport) {
        box->setObjectName(QStringLiteral("newReportConfirm"));
        box->setText(newReportTitle);
        box->setInformativeText(newReportMessage);
        confirm = box->addButton(QStringLiteral("Start New Report"), QMessageBox::DestructiveRole);
    } else {
        box->setObjectName(QStringLiteral("removeConfirm"));
        // Falls back to 0 when the field is already empty, so that an empty optional is not read.
        box->setText(removeTitle(model_.removeConfirm() ? model_.removeConfirm()->size() : 0));
        box->setInformativeText(removeMessage);
        confirm = box->addButton(QStringLiteral("Remove"), QMessageBox::DestructiveRole);
    }
    // Present()'s handler looks for this very name; under another one the button would close the
    // box and do nothing more.
    confirm->setObjectName(QStringLiteral("confirm"));
    // Return and Escape both land on Cancel, so a key pressed out of habit does not throw away
    // photos or a report.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    makePlain(*box);
    return box;
}

void ModalPresenter::updateTexts() {
    auto* box = qobject_cast<QMessageBox*>(dialog_.data());
    // For a sheet the cast gives null and for the picker there is no dialog, so neither has texts
    // to update here.
    if (!box || !current_) return;
    if (*current_ == Piece::error && model_.error()) {
        box->setText(model_.errorTitle().value_or(errorTitle));
        box->setInformativeText(*model_.error());
    }
    if (*current_ == Piece::notice && model_.notice()) box->setText(*model_.notice());
    // The count can change while the question is open: from 1 to 3 photos the title goes from
    // "this photo" to "3 photos".
    if (*current_ == Piece::remove && model_.removeConfirm()) box->setText(removeTitle(model_.removeConfirm()->size()));
    // The texts set above are the model's own, without breaks for long words, so these are put in
    // anew.
    makePlain(*box);
}

}  // namespace lumograph::ui
