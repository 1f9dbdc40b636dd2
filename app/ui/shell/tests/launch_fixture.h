// Launches of the real program in scratch folders, for the single-instance and launch
// tests.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>

#include <optional>

#include <unistd.h>

namespace lumograph::ui::testing {

// Sets an environment variable (or removes it, for none) until the end of the scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<QString>& value)
        : name_(name), old_(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt) {
        if (value)
            qputenv(name, QFile::encodeName(*value));
        else
            qunsetenv(name);
    }
    ~ScopedVariable() {
        if (old_)
            qputenv(name_, *old_);
        else
            qunsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> old_;
};

inline QString ourFallback(const QString& temp) {
    return temp + QStringLiteral("/lumograph-") + QString::number(::geteuid());
}

// The program as a user starts it, with no runtime folder and the temporary folder's name
// taken: scratch folders for its data, cache and temporary files, and the environment
// that sends it there (this process's too, so that it computes the same socket).
class Launch {
public:
    Launch()
        : tempVariable_("TMPDIR", scratch_.filePath(QStringLiteral("tmp"))),
          cacheVariable_("XDG_CACHE_HOME", scratch_.filePath(QStringLiteral("cache"))),
          dataVariable_("XDG_DATA_HOME", scratch_.filePath(QStringLiteral("data"))),
          configVariable_("XDG_CONFIG_HOME", scratch_.filePath(QStringLiteral("config"))),
          noRuntime_("XDG_RUNTIME_DIR", std::nullopt) {
        QDir().mkpath(scratch_.filePath(QStringLiteral("tmp")));
        QDir().mkpath(root());
        QFile taken(ourFallback(scratch_.filePath(QStringLiteral("tmp"))));
        EXPECT_TRUE(taken.open(QIODevice::WriteOnly));
    }

    QString root() const { return scratch_.filePath(QStringLiteral("data/Lumograph")); }
    QString path(const QString& name) const { return scratch_.filePath(name); }
    // The other user lets the temporary folder's name go again.
    void freeTemporaryName() const { QFile::remove(ourFallback(scratch_.filePath(QStringLiteral("tmp")))); }

    // Starts the program with `arguments`, on the offscreen platform.
    void start(QProcess& process, const QStringList& arguments) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(LUMOGRAPH_APP), arguments);
        EXPECT_TRUE(process.waitForStarted(10000));
    }

private:
    QTemporaryDir scratch_;
    ScopedVariable tempVariable_;
    ScopedVariable cacheVariable_;
    ScopedVariable dataVariable_;
    ScopedVariable configVariable_;
    ScopedVariable noRuntime_;
};

// Whether a launch on `launch`'s storage folder has found nobody to hand its files to and
// has gone for the folder's lock (which makes its Report folder): its application is
// made, and takes the quit signals.
inline bool wentForTheLock(const Launch& launch) {
    return QFileInfo(launch.root() + QStringLiteral("/Report")).isDir();
}

}  // namespace lumograph::ui::testing
