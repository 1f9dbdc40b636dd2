#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace lumograph::app {

// Everything the model asks of the desktop: open and save panels, screen-reader
// announcements, revealing a file, opening an address, bringing the application forward.
// The application supplies the real one (Qt dialogs); tests supply a recording fake.
//
// Threads: called on the main thread only. The panels are modal and answer before they
// return.
class Desktop {
public:
    struct OpenPanel {
        QString message;
        QString prompt;        // the confirming button's title
        bool files = true;     // image files can be chosen
        bool folders = false;  // folders can be chosen
        bool multiple = false;
        QStringList nameFilters;  // for example "Images (*.jpg *.png)"
        QString startFolder;      // empty: the dialog's own choice
    };
    struct SavePanel {
        QString message;
        QString suggestedName;  // a file name with its extension
        QString defaultSuffix;  // added to a typed name without one, for example "pdf"
        QStringList nameFilters;
        QString startFolder;    // empty: the dialog's own choice
    };

    virtual ~Desktop() = default;

    // The chosen absolute paths; empty when the panel was cancelled.
    virtual QStringList chooseToOpen(const OpenPanel& panel) = 0;
    // The chosen absolute path; none when the panel was cancelled.
    virtual std::optional<QString> chooseToSave(const SavePanel& panel) = 0;
    // A screen-reader announcement at high priority for the main window.
    virtual void announce(const QString& message) = 0;
    // Shows the file selected in the file manager.
    virtual void revealFile(const QString& path) = 0;
    // Opens an address in the user's browser or mail program; false when it was refused.
    virtual bool openUrl(const QUrl& url) = 0;
    // Brings the application to the front.
    virtual void activate() = 0;
};

}  // namespace lumograph::app
