#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

#include "app_model.h"
#include "view_factory.h"

class QDialog;
class QMessageBox;
class QWidget;

namespace lumograph::ui {

// Presents the main window's sheets, alerts, confirmations and the picture picker from
// the model's fields, one at a time: the export, templates and sections sheets
// (`exportShown`, `templatesShown`, `sectionsShown`), the error and notice alerts
// (`error`, `notice`), the new-report and removal confirmations (`newReportConfirm`,
// `removeConfirm`) and the picture picker (`photosPickerShown`). While one is shown, the
// others raised meanwhile wait in that order, except an error raised while a sheet is
// open: its alert shows at once, over the sheet (an export that fails is seen while the
// export sheet is still open). An alert waits while the keyboard is in a text field, so
// that it takes none of the keys the user types there (Space or Return would press its
// button); it opens once the keyboard leaves the field, unless it tells a save failure
// that a save has put right meanwhile (then it is dropped). Closing a piece clears its field;
// clearing the field closes the piece. Every dialog is window-modal and opened with
// open(). Long words in an alert (a path's folder names) wrap anywhere within them.
//
// Threads: main thread only.
class ModalPresenter : public QObject {
    Q_OBJECT

public:
    enum class Piece { exportSheet, templatesSheet, sectionsSheet, error, notice, newReport, remove, picker };

    ModalPresenter(app::AppModel& model, QWidget& window, ViewFactory views);

    // The piece shown now and its dialog (null for the picker, and when nothing is shown).
    std::optional<Piece> current() const { return current_; }
    QDialog* dialog() const { return dialog_; }

    // The removal confirmation's title for that many photos.
    static QString removeTitle(std::size_t count);

    static inline const QString newReportTitle = QStringLiteral("Start a new report?");
    static inline const QString newReportMessage = QStringLiteral(
        "This removes the photos, captions and report details from Lumograph. Your original photos aren't "
        "touched, PDFs you've exported stay where you saved them, and your layout choices, company and "
        "templates are kept.");
    static inline const QString removeMessage =
        QStringLiteral("Lumograph deletes its own copy. The original photo isn't touched.");
    static inline const QString errorTitle = QStringLiteral("Something went wrong");

    // Shows every text of the box as it stands (they come from the model), the title in
    // bold, each wrapped as it needs.
    static void makePlain(QMessageBox& box);

    // Who holds a storage folder that a launch could not take, as its alert names it.
    enum class StorageHolder {
        anotherSession,             // a process of another computer
        unreachable,                // a copy running on this computer that did not answer
        unreachableWithLaunchFiles, // the same, and the launch's files were not added
    };
    // The alert of a launch that cannot take the storage folder: it cannot be written
    // (`failure`, the system's reason), or `holder` holds it.
    static std::unique_ptr<QMessageBox> makeStorageAlert(const QString& folder, const std::optional<QString>& failure,
                                                         StorageHolder holder = StorageHolder::anotherSession);
    // The alert of a launch that found `kind` ("a folder", "a link"...) in the place of
    // the lock file `file` (the storage folder's, or the one that guards its removal).
    static std::unique_ptr<QMessageBox> makeLockInTheWayAlert(const QString& file, const QString& kind);

private:
    bool raised(Piece piece) const;
    void clear(Piece piece);
    void refresh();
    void present(Piece piece);
    void finished(Piece piece);
    QDialog* makeSheet(Piece piece);
    QMessageBox* makeAlert(Piece piece, QWidget* parent);
    // Opens, updates or closes the error alert over the open sheet, after the error field.
    void followErrorOverSheet();
    // Gives `dialog` the main window's Quit, whose shortcut the window cannot take while
    // the dialog covers it.
    void takeQuit(QWidget& dialog) const;
    // Closes the error alert over the sheet without clearing the error: an error still
    // raised then waits its turn like any other piece.
    void dropErrorOverSheet();
    QDialog* makeConfirmation(Piece piece);
    void updateTexts();

    app::AppModel& model_;
    QPointer<QWidget> window_;
    ViewFactory views_;
    std::optional<Piece> current_;
    QPointer<QDialog> dialog_;
    QPointer<QMessageBox> errorOverSheet_;
    bool refreshQueued_ = false;
};

}  // namespace lumograph::ui
