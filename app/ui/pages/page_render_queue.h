#pragma once

#include <QImage>
#include <QObject>
#include <QThreadPool>

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "lumograph/layout/report_page.h"
#include "lumograph/render/report_content.h"
#include "page_preview_rules.h"

namespace lumograph::app {

// Draws page thumbnails on worker threads, so that typing in a caption never waits for
// pages to be drawn. The preview says which drawings it wants now, most wanted first (the
// pages on screen, then those near them); that list replaces the one before, so that pages
// scrolled past are never drawn and the pages on screen never wait behind them. Each
// drawing starts only when a thread is free, taking the first of the list as it is then. A
// result whose key is no longer the newest asked for its page is never delivered.
//
// Threads: want() and the rendered() signal are on the main thread; drawing runs on the
// queue's own pool. Each drawing gets its own copies of the pictures it draws, since one
// picture must not be drawn by two threads at once.
class PageRenderQueue : public QObject {
    Q_OBJECT

public:
    // One drawing: the page drawn `pixelWidth` pixels wide from `content`, known by `key`.
    struct Request {
        ReportPage page;
        std::shared_ptr<const ReportContent> content;
        int pixelWidth = 0;
        PagePreviewRules::RenderKey key;
    };

    explicit PageRenderQueue(QObject* parent = nullptr);
    ~PageRenderQueue() override;

    // The drawings wanted now, most wanted first, in place of those asked for before that
    // have not started. A drawing under way for the same key is not started again.
    void want(std::vector<Request> requests);

    // Threads used for drawing (for the benchmark); 0 for one per processor but one.
    void setThreads(int threads);

    // How many drawings wait or are under way.
    int pending() const { return static_cast<int>(waiting_.size() + running_.size()); }

Q_SIGNALS:
    void rendered(std::int64_t pageNumber, lumograph::app::PagePreviewRules::RenderKey key, QImage image);

private:
    // Starts the first waiting drawings while threads are free.
    void startNext();
    bool isRunning(const PagePreviewRules::RenderKey& key) const;

    QThreadPool pool_;
    int threads_ = 1;
    std::deque<Request> waiting_;
    std::vector<PagePreviewRules::RenderKey> running_;
    std::unordered_map<std::int64_t, PagePreviewRules::RenderKey> newest_;
};

// A page drawn into a QImage that owns the renderer's pixels (no copy); null when the
// bitmap cannot be made.
QImage renderPage(const ReportPage& page, const ReportContent& content, int pixelWidth);

}  // namespace lumograph::app
