#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

namespace lumograph::ui {

// Keeps Lumograph to one running copy per user and storage folder. The first copy
// listens on a local socket (readable by the user only); a later launch hands its files
// and folders to it and exits.
//
// What travels: a list of absolute paths, at most maximumBytes in all. The running copy
// accepts only absolute paths; anything else in a message is dropped.
//
// Threads: main thread only.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 maximumBytes = 1 << 20;

    // The socket name for a storage folder: per user and folder.
    static QString serverName(const QString& storageRoot);

    // Sends `paths` to the copy listening on `name`; false when none answers.
    static bool forward(const QString& name, const QStringList& paths, int timeoutMs = 3000);

    explicit SingleInstance(QObject* parent = nullptr);
    // Starts listening; false when the name cannot be taken.
    bool listen(const QString& name);

    // The files and folders given on a command line: file URLs and paths, made absolute
    // against `workingFolder`; options (leading "-") and other URLs are left out.
    static QStringList pathsFromArguments(const QStringList& arguments, const QString& workingFolder);

Q_SIGNALS:
    // Another launch: `paths` may be empty (the user only started the application again).
    void activated(const QStringList& paths);

private:
    void accept();

    QLocalServer* server_;
};

}  // namespace lumograph::ui
