#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace lumograph::updates {

// A copy of the program that lives in a folder the user can write: the folder holds the
// marker file `.lumograph-portable` and the program at `program` below it. Such a copy
// replaces itself with a downloaded release: a tar archive (compressed or not) whose top
// has the same layout, marker included.
//
// Threads: detect() and replace() are blocking file work, for the main thread or one
// worker at a time; unpack() runs tar as a child process on the calling thread's event
// loop and returns at once.
struct PortableInstall {
    QString root;     // absolute folder path
    QString program;  // the program's path relative to `root`

    static inline const QString markerName = QStringLiteral(".lumograph-portable");

    // The portable install that holds `programPath` (in its folder or the folder above),
    // or none when the program is not in one or its folder cannot be replaced by this user.
    static std::optional<PortableInstall> detect(const QString& programPath);

    // Called once when an unpacking ends: the folder, or none with a sentence in `error`
    // (the folder is then removed).
    using Unpacked = std::function<void(std::optional<QString> staged, QString error)>;

    // Unpacks `archive` into a new folder beside `root` and checks it has the same layout.
    // `done` is called later from the calling thread's event loop, unless the returned
    // object is destroyed first: that stops tar, removes the folder, and `done` is never
    // called.
    std::unique_ptr<QObject> unpack(const QString& archive, Unpacked done) const;

    // Puts `staged` (from unpack) in the place of `root` in one step, with the permissions
    // `root` had, and removes the old copy. On failure the install is untouched and `error`
    // says why.
    bool replace(const QString& staged, QString& error) const;

    QString programPath() const;

    friend bool operator==(const PortableInstall&, const PortableInstall&) = default;
};

}  // namespace lumograph::updates
