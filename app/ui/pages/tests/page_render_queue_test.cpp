#include <gtest/gtest.h>

#include "model_fixture.h"
#include "page_render_queue.h"

namespace lumograph::app::testing {
namespace {

struct QueueFixture : ModelFixture {
    PageRenderQueue queue;
    std::shared_ptr<const ReportContent> content;
    std::vector<std::int64_t> delivered;

    QueueFixture() : ModelFixture(false) {
        Report report = reportWithPhotos(30);
        report.settings.perPage = PerPage::one;
        model->setReport(report);
        content = std::make_shared<const ReportContent>(model->content());
        queue.setThreads(1);
        QObject::connect(&queue, &PageRenderQueue::rendered,
                         [this](std::int64_t number, PagePreviewRules::RenderKey, QImage) { delivered.push_back(number); });
    }
    PageRenderQueue::Request request(std::size_t index) {
        const ReportPage& page = content->layout->pages.at(index);
        return {page, content, 60, {model->revision(), 0, page.number, 60}};
    }
    std::vector<PageRenderQueue::Request> requests(std::size_t from, std::size_t to) {
        std::vector<PageRenderQueue::Request> list;
        for (std::size_t i = from; i < to; ++i) list.push_back(request(i));
        return list;
    }
    std::int64_t number(std::size_t index) const { return content->layout->pages.at(index).number; }
};

// A newer list of wanted pages takes the place of the older: of the older, only the page
// being drawn is delivered; the newer are drawn in their order.
TEST(PageRenderQueue, ANewerListReplacesTheWaitingOnes) {
    QueueFixture fixture;
    fixture.queue.want(fixture.requests(0, 20));
    fixture.queue.want({fixture.request(25), fixture.request(22)});
    EXPECT_EQ(fixture.queue.pending(), 3);
    ASSERT_TRUE(waitUntil([&] { return fixture.queue.pending() == 0; }));
    EXPECT_EQ(fixture.delivered, (std::vector<std::int64_t>{fixture.number(0), fixture.number(25), fixture.number(22)}));
}

// A page whose drawing for the same key is under way is not drawn twice; nothing wanted
// any more stops what waits.
TEST(PageRenderQueue, ADrawingUnderWayIsNotStartedAgain) {
    QueueFixture fixture;
    fixture.queue.want(fixture.requests(0, 3));
    fixture.queue.want(fixture.requests(0, 3));
    EXPECT_EQ(fixture.queue.pending(), 3);
    fixture.queue.want({});
    EXPECT_EQ(fixture.queue.pending(), 1);
    ASSERT_TRUE(waitUntil([&] { return fixture.queue.pending() == 0; }));
    EXPECT_EQ(fixture.delivered, std::vector<std::int64_t>{fixture.number(0)});
}

}  // namespace
}  // namespace lumograph::app::testing
