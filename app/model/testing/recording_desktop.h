/*
 * Stands in for the desktop in tests without showing anything. A test fills the answer queues
 * beforehand, runs the code under test, then reads what was recorded. Each panel call is recorded
 * before its answer is looked up, so a cancelled panel is recorded too.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <optional>
#include <vector>

#include "desktop.h"

namespace lumograph::app::testing {

// A desktop for tests: panels answer with queued answers (cancel when none is queued),
// and everything asked of it is recorded.
class RecordingDesktop : public Desktop {
public:
    // Taken from the front, one for each panel; an empty list or a queued none also answers as
    // cancel.
    std::deque<QStringList> openAnswers;
    std::deque<std::optional<QString>> saveAnswers;

    std::vector<OpenPanel> openPanels;
    std::vector<SavePanel> savePanels;
    QStringList announcements;
    QStringList revealed;
    std::vector<QUrl> opened;
    int activations = 0;

    QStringList chooseToOpen(const OpenPanel& panel) override {
        openPanels.push_back(panel);
        if (openAnswers.empty()) return {};
        QStringList answer = openAnswers.front();
        openAnswers.pop_front();
        return answer;
    }
    std::optional<QString> chooseToSave(const SavePanel& panel) override {
        savePanels.push_back(panel);
        if (saveAnswers.empty()) return std::nullopt;
        // Whether there was an answer is noted before pop_front() destroys the entry, so that a
        // queued none can still be told from an empty path.
        const bool given = saveAnswers.front().has_value();
        QString answer = saveAnswers.front().value_or(QString());
        saveAnswers.pop_front();
        if (!given) return std::nullopt;
        return answer;
    }
    void announce(const QString& message) override { announcements << message; }
    void revealFile(const QString& path) override { revealed << path; }
    bool openUrl(const QUrl& url) override {
        opened.push_back(url);
        // Opening is reported as successful for whatever URL is given.
        return true;
    }
    void activate() override { ++activations; }
};

}  // namespace lumograph::app::testing
