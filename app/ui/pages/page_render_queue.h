#pragma once

#include <QImage>
#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "lumograph/layout/report_page.h"
#include "lumograph/render/report_content.h"
#include "page_preview_rules.h"

namespace lumograph::app {

// Draws page thumbnails on worker threads, so that typing in a caption never waits for
// pages to be drawn. The newest request for a page wins: an older one that has not started
// yet is skipped, and a result whose key is no longer the page's newest is never delivered.
//
// Threads: request() and the rendered() signal are on the main thread; drawing runs on the
// queue's own pool. Each drawing gets its own copies of the pictures it draws, since one
// picture must not be drawn by two threads at once.
class PageRenderQueue : public QObject {
    Q_OBJECT

public:
    explicit PageRenderQueue(QObject* parent = nullptr);
    ~PageRenderQueue() override;

    // Asks for the page drawn `pixelWidth` pixels wide from `content`; `urgent` pages (on
    // screen) are drawn before the others.
    void request(const ReportPage& page, std::shared_ptr<const ReportContent> content, int pixelWidth,
                 PagePreviewRules::RenderKey key, bool urgent);

    // Threads used for drawing (for the benchmark); 0 for one per processor but one.
    void setThreads(int threads);

    // How many drawings have been asked for and not yet delivered or dropped.
    int pending() const { return pending_; }

Q_SIGNALS:
    void rendered(std::int64_t pageNumber, lumograph::app::PagePreviewRules::RenderKey key, QImage image);

private:
    QThreadPool pool_;
    std::unordered_map<std::int64_t, std::shared_ptr<std::atomic<std::uint64_t>>> generations_;
    std::unordered_map<std::int64_t, PagePreviewRules::RenderKey> newest_;
    int pending_ = 0;
};

// A page drawn into a QImage that owns the renderer's pixels (no copy); null when the
// bitmap cannot be made.
QImage renderPage(const ReportPage& page, const ReportContent& content, int pixelWidth);

}  // namespace lumograph::app
