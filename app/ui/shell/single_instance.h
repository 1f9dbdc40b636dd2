#pragma once

#include <QObject>
#include <QStringList>

#include <optional>

class QLocalServer;

namespace lumograph::ui {

// Keeps Lumograph to one running copy per user and storage folder. The first copy
// listens on a local socket in a folder only the user can write to; a later launch hands
// its files and folders to it and exits. Both ends talk only to a peer of the same user
// (the kernel's credentials of the connection): a launch that meets another user's socket
// forwards nothing and opens its own window, and the running copy ignores other users.
//
// What travels: a list of absolute paths, at most maximumBytes in all. The running copy
// accepts only absolute paths; anything else in a message is dropped, and a message that
// is not ours or not whole is dropped as a whole.
//
// Threads: main thread only.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 maximumBytes = 1 << 20;

    // The socket's path for a storage folder: per user and folder, in socketFolder();
    // none when there is no such folder (or the path is too long for a socket).
    static std::optional<QString> serverName(const QString& storageRoot);

    // A folder only the user can write to: XDG_RUNTIME_DIR when it is one, otherwise
    // "lumograph-<uid>" in the temporary folder, made with mode 0700. When that name is
    // taken by something other than such a folder of the user's (anyone may make names
    // there), "lumograph/Sockets" in the user's cache folder, made likewise, where no
    // other user can make it first; none when that is not closed to others either.
    static std::optional<QString> socketFolder();

    // Every name a running copy may listen on for this storage folder: `ownName` (what
    // serverName() gave this launch) first. Without a runtime folder the temporary folder's
    // name may be taken or freed by another user between two launches, so a second launch
    // asks the copy in the cache folder too.
    static QStringList serverNames(const std::optional<QString>& ownName, const QString& storageRoot);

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
