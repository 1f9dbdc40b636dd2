// Recording stand-ins for the launcher badge and the announcer, and small window helpers.
#pragma once

#include "qt/qt_test_support.h"
#include "updates/banner/announcer.h"
#include "updates/banner/dock_badge.h"
#include "updates/banner/update_banner.h"

#include <QApplication>
#include <QMainWindow>
#include <QPlainTextEdit>

#include <memory>
#include <string>
#include <vector>

namespace lumograph::testing {

// Everything the fakes saw, in order: "badge 1", "badge none", "announce <text>", and
// whatever a test adds itself.
using EventLog = std::vector<std::string>;

class FakeBadge final : public DockBadge {
public:
    explicit FakeBadge(EventLog& log) : log_(log) {}
    std::optional<QString> text() const override { return text_; }
    void setText(const std::optional<QString>& text) override {
        text_ = text;
        log_.push_back("badge " + (text ? text->toStdString() : std::string("none")));
    }

private:
    EventLog& log_;
    std::optional<QString> text_;
};

class FakeAnnouncer final : public Announcer {
public:
    explicit FakeAnnouncer(EventLog& log) : log_(log) {}
    void announce(const QString& text) override { log_.push_back("announce " + text.toStdString()); }

private:
    EventLog& log_;
};

// A model with recording fakes and a recording address opener.
struct BannerRig {
    EventLog log;
    FakeBadge badge{log};
    FakeAnnouncer announcer{log};
    std::vector<QUrl> opened;
    UpdateBanner banner{badge, announcer, nullptr,
                        [this](const QUrl& url) { opened.push_back(url); }};
};

inline UpdateBanner::Offer offer(UpdateBannerStage stage = UpdateBannerStage::notDownloaded,
                                 const QString& notes = {}) {
    UpdateBanner::Offer o;
    o.appName = QStringLiteral("Lumograph");
    o.version = QStringLiteral("2.1");
    o.currentVersion = QStringLiteral("2.0");
    o.notes = notes;
    o.stage = stage;
    return o;
}

// A shown, active document window of the given size.
inline std::unique_ptr<QMainWindow> documentWindow(int width = 900, int height = 600,
                                                   const QString& name = QStringLiteral("doc")) {
    auto w = std::make_unique<QMainWindow>();
    w->setObjectName(name);
    auto* central = new QPlainTextEdit;
    central->setObjectName(QStringLiteral("central"));
    w->setCentralWidget(central);
    w->resize(width, height);
    w->show();
    return w;
}

inline bool activate(QWidget* w) {
    w->activateWindow();
    QApplication::setActiveWindow(w);
    return waitUntil([w] { return QApplication::activeWindow() == w; }, 2000);
}

}  // namespace lumograph::testing
