#include "page_render_queue.h"

#include <QMetaObject>
#include <QPointer>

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
    setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 5);
}

}  // namespace

QImage renderPage(const ReportPage& page, const ReportContent& content, int pixelWidth) {
    ReportContent own = content;
    own.logo = ownCopy(content.logo);
    own.image = [provider = content.image](const Uuid& id) { return ownCopy(provider ? provider(id) : std::nullopt); };
    std::optional<Bitmap> bitmap = ReportRenderer::thumbnail(page, own, std::max(1, pixelWidth));
    if (!bitmap) return {};
    std::uint8_t* pixels = bitmap->pixels.release();
    return QImage(pixels, bitmap->width, bitmap->height, static_cast<qsizetype>(bitmap->stride),
                  QImage::Format_ARGB32_Premultiplied, [](void* data) { delete[] static_cast<std::uint8_t*>(data); },
                  pixels);
}

PageRenderQueue::PageRenderQueue(QObject* parent) : QObject(parent) {
    qRegisterMetaType<PagePreviewRules::RenderKey>();
    setThreads(0);
}

PageRenderQueue::~PageRenderQueue() {
    pool_.clear();
    pool_.waitForDone();
}

void PageRenderQueue::setThreads(int threads) {
    // One processor is left to the main thread.
    pool_.setMaxThreadCount(threads > 0 ? threads : std::max(1, QThread::idealThreadCount() - 1));
}

void PageRenderQueue::request(const ReportPage& page, std::shared_ptr<const ReportContent> content, int pixelWidth,
                              PagePreviewRules::RenderKey key, bool urgent) {
    auto& generation = generations_[page.number];
    if (!generation) generation = std::make_shared<std::atomic<std::uint64_t>>(0);
    const std::uint64_t mine = ++*generation;
    newest_[page.number] = key;
    ++pending_;
    QPointer<PageRenderQueue> self(this);
    pool_.start(
        [self, generation, mine, page, content = std::move(content), pixelWidth, key] {
            QImage image;
            bool drawn = false;
            yieldToTheMainThread();
            if (generation->load() == mine) {
                try {
                    image = renderPage(page, *content, pixelWidth);
                    drawn = true;
                } catch (...) {
                }
            }
            QMetaObject::invokeMethod(
                self,
                [self, page, key, image, drawn] {
                    if (!self) return;
                    --self->pending_;
                    auto newest = self->newest_.find(page.number);
                    if (!drawn || newest == self->newest_.end() || !(newest->second == key)) return;
                    Q_EMIT self->rendered(page.number, key, image);
                },
                Qt::QueuedConnection);
        },
        urgent ? 1 : 0);
}

}  // namespace lumograph::app
