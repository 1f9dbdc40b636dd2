#include "export/image_pipeline.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "cairo/page_image_impl.h"
#include "support/report_fixtures.h"
#include "support/scratch_files.h"

namespace lumograph {
namespace {

using testing::testID;

std::vector<std::uint8_t> jpegOf(const PageImage& image) {
    const unsigned char* data = nullptr;
    unsigned long length = 0;
    cairo_surface_get_mime_data(image.impl().surface.get(), CAIRO_MIME_TYPE_JPEG, &data, &length);
    return std::vector<std::uint8_t>(data, data + length);
}

// Bytes that tell which picture of which photo they stand for (the pipeline never decodes
// them).
std::vector<std::uint8_t> bytesFor(int photo, bool index) {
    std::vector<std::uint8_t> bytes(index ? 100 : 5000 + photo, static_cast<std::uint8_t>(photo));
    bytes[0] = index ? 'i' : 'p';
    return bytes;
}

PhotoLoad loadOf(int photo) {
    PhotoLoad load;
    load.photo = testID(photo);
    load.file = "photo-" + std::to_string(photo);
    load.onPages = true;
    load.inIndex = true;
    return load;
}

// A cover with photo 1; an index with photos 1, 2, 3 and 4; photo pages with 2 and 3, then
// 1, then 4. Photo 3 fails to load; photo 5 is never drawn.
struct Plan {
    std::vector<PhotoLoad> loads{loadOf(1), loadOf(2), loadOf(3), loadOf(4), loadOf(5)};
    std::vector<std::vector<PictureUse>> pages{
        {{0, false}},
        {{0, true}, {1, true}, {2, true}, {3, true}},
        {{1, false}, {2, false}},
        {{0, false}},
        {{3, false}},
    };
};

// Each photo is loaded once whatever pages it is drawn on, pictures kept for later pages
// come back byte for byte, a failed load gives placeholders, and the pages are the same
// with one thread or several.
TEST(ImagePipeline, LoadsEachPhotoOnceAndHandsOutEveryPicture) {
    for (int threads : {1, 2, 5}) {
        SCOPED_TRACE(threads);
        std::mutex mutex;
        std::map<int, int> calls;
        auto load = [&](const PhotoLoad& request, const PictureProgress&) -> LoadedPhoto {
            const int photo = static_cast<int>(request.photo.bytes()[15]);
            {
                std::lock_guard lock(mutex);
                ++calls[photo];
            }
            if (photo == 3) return {};
            return {HeldPicture(PdfPicture{bytesFor(photo, false), 40 + photo, 30, false}),
                    HeldPicture(PdfPicture{bytesFor(photo, true), 4, 3, false})};
        };
        Plan plan;
        ImagePipeline pipeline(plan.loads, plan.pages, load, threads);

        auto expectPicture = [](const PageImages& images, int photo, bool index) {
            auto it = images.find(testID(photo));
            ASSERT_NE(it, images.end()) << "photo " << photo;
            ASSERT_TRUE(it->second) << "photo " << photo;
            EXPECT_EQ(jpegOf(*it->second), bytesFor(photo, index)) << "photo " << photo;
            EXPECT_EQ(it->second->width(), index ? 4 : 40 + photo);
        };
        std::optional<PageImages> cover = pipeline.take(0);
        ASSERT_TRUE(cover);
        EXPECT_EQ(cover->size(), 1u);
        expectPicture(*cover, 1, false);

        std::optional<PageImages> index = pipeline.take(1);
        ASSERT_TRUE(index);
        EXPECT_EQ(index->size(), 4u);
        for (int photo : {1, 2, 4}) expectPicture(*index, photo, true);
        EXPECT_FALSE(index->at(testID(3))) << "a failed load draws the placeholder";

        std::optional<PageImages> second = pipeline.take(2);
        ASSERT_TRUE(second);
        expectPicture(*second, 2, false);
        EXPECT_FALSE(second->at(testID(3)));
        std::optional<PageImages> third = pipeline.take(3);
        ASSERT_TRUE(third);
        expectPicture(*third, 1, false);
        std::optional<PageImages> last = pipeline.take(4);
        ASSERT_TRUE(last);
        expectPicture(*last, 4, false);

        EXPECT_EQ(calls, (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
    }
}

// Pictures that are ready-made images or the photo file itself reach their pages too: the
// file is read when its page comes, and a file gone by then draws the placeholder.
TEST(ImagePipeline, ImagesAndWholeFiles) {
    testing::TemporaryDirectory dir;
    const std::vector<std::uint8_t> fileBytes{'j', 'p', 'e', 'g'};
    testing::writeFile(dir / "photo-1", fileBytes);
    Plan plan;
    for (PhotoLoad& load : plan.loads) load.file = dir / load.file;
    auto load = [&](const PhotoLoad& request, const PictureProgress&) -> LoadedPhoto {
        const int photo = static_cast<int>(request.photo.bytes()[15]);
        std::optional<PageImage> index = PageImage::fromJpeg(bytesFor(photo, true), 4, 3);
        return {HeldPicture(PdfPicture{{}, 400, 300, true}), HeldPicture(*index)};
    };
    ImagePipeline pipeline(plan.loads, plan.pages, load, 3);
    std::optional<PageImages> cover = pipeline.take(0);
    ASSERT_TRUE(cover && cover->at(testID(1)));
    EXPECT_EQ(jpegOf(*cover->at(testID(1))), fileBytes);
    std::optional<PageImages> index = pipeline.take(1);
    ASSERT_TRUE(index && index->at(testID(4)));
    EXPECT_EQ(jpegOf(*index->at(testID(4))), bytesFor(4, true));
    std::optional<PageImages> second = pipeline.take(2);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->at(testID(2))) << "photo-2 has no file";
}

// A page of many photos does not hold back the pages after it: while the caller waits for
// an index of eight photos whose last load is slow, a free worker goes on with the next
// pages' photos. Loads never run further ahead of the caller than the bound.
TEST(ImagePipeline, LoadsAheadWhileAPageOfManyPhotosLoads) {
    constexpr int threads = 2;
    constexpr std::size_t indexPhotos = 8;
    constexpr std::size_t pagePhotos = 12;
    std::vector<PhotoLoad> loads;
    std::vector<std::vector<PictureUse>> pages(1 + pagePhotos);
    for (std::size_t k = 0; k < indexPhotos + pagePhotos; ++k) {
        PhotoLoad load = loadOf(static_cast<int>(k) + 1);
        load.inIndex = k < indexPhotos;
        load.onPages = !load.inIndex;
        loads.push_back(load);
        if (load.inIndex) pages[0].push_back({k, true});
        else pages[1 + k - indexPhotos].push_back({k, false});
    }
    // The loads a page may have started before the caller takes the page after it.
    auto bound = [](std::size_t callerPage) {
        return indexPhotos + callerPage + threads * ImagePipeline::loadsAheadPerThread;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::size_t callerPage = 0;
    bool aheadStarted = false;
    bool slowLoadWaited = false;
    std::vector<std::string> faults;
    auto load = [&](const PhotoLoad& request, const PictureProgress&) -> LoadedPhoto {
        const auto position = static_cast<std::size_t>(request.photo.bytes()[15]) - 1;
        std::unique_lock lock(mutex);
        if (position >= bound(callerPage)) faults.push_back("load " + std::to_string(position) + " ran too far ahead");
        if (position >= indexPhotos) {
            aheadStarted = true;
            changed.notify_all();
        }
        if (position == indexPhotos - 1) {
            slowLoadWaited = changed.wait_for(lock, std::chrono::seconds(10), [&] { return aheadStarted; });
        }
        return {HeldPicture(PdfPicture{bytesFor(static_cast<int>(position), false), 40, 30, false}),
                HeldPicture(PdfPicture{bytesFor(static_cast<int>(position), true), 4, 3, false})};
    };

    ImagePipeline pipeline(loads, pages, load, threads);
    for (std::size_t page = 0; page < pages.size(); ++page) {
        {
            std::lock_guard lock(mutex);
            callerPage = page;
        }
        std::optional<PageImages> images = pipeline.take(page);
        ASSERT_TRUE(images);
        EXPECT_EQ(images->size(), pages[page].size());
    }
    EXPECT_TRUE(slowLoadWaited) << "no later page's photo started while the index waited";
    EXPECT_EQ(faults, std::vector<std::string>{});
}

// A stop ends a take() that waits for a slow load at once, while that load still runs;
// with one thread the take() that would load stops before loading.
TEST(ImagePipeline, AStopEndsAWaitingTake) {
    Plan plan;
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        std::stop_source stop;
        std::mutex mutex;
        std::condition_variable released;
        bool release = false;
        bool slowRunning = false;
        std::atomic<int> started = 0;
        auto load = [&](const PhotoLoad& request, const PictureProgress&) -> LoadedPhoto {
            ++started;
            // Photo 4 (on the index page) loads until the test lets it end, or 10 s.
            if (request.photo == testID(4)) {
                std::unique_lock lock(mutex);
                slowRunning = true;
                released.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
                slowRunning = false;
            }
            return {HeldPicture(PdfPicture{bytesFor(1, false), 40, 30, false}),
                    HeldPicture(PdfPicture{bytesFor(1, true), 4, 3, false})};
        };
        ImagePipeline pipeline(plan.loads, plan.pages, load, threads, stop.get_token());
        ASSERT_TRUE(pipeline.take(0));
        if (threads == 1) {
            stop.request_stop();
            EXPECT_FALSE(pipeline.take(1));
            EXPECT_EQ(started, 1);
            continue;
        }
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            stop.request_stop();
        });
        EXPECT_FALSE(pipeline.take(1)) << "the index page cannot be complete";
        stopper.join();
        std::lock_guard lock(mutex);
        EXPECT_TRUE(slowRunning) << "the take ended while the slow load ran";
        release = true;
        released.notify_all();
    }
}

}  // namespace
}  // namespace lumograph
