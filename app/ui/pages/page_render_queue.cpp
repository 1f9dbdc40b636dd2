/*
 * Draws pages on a thread pool and announces each finished picture with rendered(). want()
 * replaces the waiting list, startNext() moves requests into running_ up to the thread limit, and
 * each job posts its result back to the queue's own thread, which frees the place and starts the
 * next. The lists are touched only there and have no lock, so want() and setThreads() must be
 * called on that thread.
 */
#include "page_render_queue.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "lumograph/render/report_renderer.h"

namespace lumograph::app {

namespace {

// A copy of the picture for one drawing thread.
std::optional<PageImage> ownCopy(const std::optional<PageImage>& image) {
    if (!image || image->pixels() == nullptr) return image;
    return PageImage::fromARGB32(image->width(), image->height(), image->stride(), image->pixels());
}

// Drawing threads yield to the main thread, so that typing stays smooth while every
// processor draws pages. Set once per thread of the pool.
void yieldToTheMainThread() {
    thread_local bool lowered = false;
    if (lowered) return;
    lowered = true;
    // Linux keeps a nice value per thread, so giving the thread's id lowers this thread alone.
    setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 5);
}

}  // namespace

QImage renderPage(const ReportPage& page, const ReportContent& content, int pixelWidth) {
    ReportContent own = content;
    own.logo = ownCopy(content.logo);
    // Calling an empty std::function would throw, so a missing provider answers with no picture.
    own.image = [provider = content.image](const Uuid& id) { return ownCopy(provider ? provider(id) : std::nullopt); };
    std::optional<Bitmap> bitmap = ReportRenderer::thumbnail(page, own, std::max(1, pixelWidth));
    if (!bitmap) return {};
    // The QImage uses this buffer without copying it, and the cleanup function frees it once the
    // last QImage sharing it is gone.
    std::uint8_t* pixels = bitmap->pixels.release();
    return QImage(pixels, bitmap->width, bitmap->height, static_cast<qsizetype>(bitmap->stride),
                  QImage::Format_ARGB32_Premultiplied, [](void* data) { delete[] static_cast<std::uint8_t*>(data); },
                  pixels);
}

PageRenderQueue::PageRenderQueue(QObject* parent) : QObject(parent) {
    qRegisterMetaType<PagePreviewRules::RenderKey>();
    // Threads never expire, so each keeps its lowered priority for the life of the pool.
    pool_.setExpiryTimeout(-1);
    setThreads(0);
}

PageRenderQueue::~PageRenderQueue() {
    // Jobs not yet begun are discarded, so the wait covers only pages already being drawn.
    pool_.clear();
    pool_.waitForDone();
}

void PageRenderQueue::setThreads(int threads) {
    // One processor is left to the main thread.
    threads_ = threads > 0 ? threads : std::max(1, QThread::idealThreadCount() - 1);
    pool_.setMaxThreadCount(threads_);
    // A higher limit takes up waiting pages at once; a lower one lets running pages finish.
    startNext();
}

bool PageRenderQueue::isRunning(const PagePreviewRules::RenderKey& key) const {
    return std::find(running_.begin(), running_.end(), key) != running_.end();
}

void PageRenderQueue::want(std::vector<Request> requests) {
    waiting_.clear();
    for (Request& request : requests) {
        // Recorded even when the key is already running, so that its result is accepted without a
        // second drawing. Pages absent from the new list keep their entry, and a drawing of theirs
        // still under way is delivered.
        newest_[request.page.number] = request.key;
        if (!isRunning(request.key)) waiting_.push_back(std::move(request));
    }
    startNext();
}

void PageRenderQueue::startNext() {
    while (static_cast<int>(running_.size()) < threads_ && !waiting_.empty()) {
        Request request = std::move(waiting_.front());
        waiting_.pop_front();
        running_.push_back(request.key);
        QPointer<PageRenderQueue> self(this);
        pool_.start([self, request = std::move(request)] {
            QImage image;
            // Stays false when drawing throws; the callback is posted all the same, or the place
            // in running_ would never be freed. A null image returned without an exception counts
            // as drawn.
            bool drawn = false;
            yieldToTheMainThread();
            try {
                image = renderPage(request.page, *request.content, request.pixelWidth);
                drawn = true;
            } catch (...) {
            }
            const std::int64_t number = request.page.number;
            const PagePreviewRules::RenderKey key = request.key;
            QMetaObject::invokeMethod(
                self,
                [self, number, key, image, drawn] {
                    if (!self) return;
                    auto& running = self->running_;
                    // Removed before the signal, so a slot that calls want() finds this key no
                    // longer running.
                    if (auto at = std::find(running.begin(), running.end(), key); at != running.end()) running.erase(at);
                    auto newest = self->newest_.find(number);
                    // If revision 4 of a page was requested while revision 3 was being drawn, the
                    // picture of 3 is dropped here.
                    if (drawn && newest != self->newest_.end() && newest->second == key) {
                        Q_EMIT self->rendered(number, key, image);
                    }
                    self->startNext();
                },
                Qt::QueuedConnection);
        });
    }
}

}  // namespace lumograph::app
