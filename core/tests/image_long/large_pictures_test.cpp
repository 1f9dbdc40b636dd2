// Pictures far larger than any photo, drawn smaller as they load: how much memory that
// takes at the sizes the views and the export ask for.
#include "lumograph/image/pdf_pictures.h"
#include "lumograph/image/photo_images.h"

#include <gtest/gtest.h>

#include <vips/vips.h>

#include <chrono>
#include <cstdio>

#include "qt/heap_peak.h"
#include "support/scratch_files.h"
#include "support/test_images.h"
#include "vips/vips_runtime.h"

namespace lumograph {
namespace {

using testing::TemporaryDirectory;

// The most the heap may grow while one picture is drawn: a few bands of rows of the
// large picture and the picture made.
constexpr std::int64_t drawingMargin = 512 << 20;

// A valid grey PNG of the given size, written by libvips a few rows at a time.
bool writeLargePng(const std::filesystem::path& file, int width, int height) {
    if (!vips::vipsStarted()) return false;
    VipsImage* made = nullptr;
    if (vips_black(&made, width, height, "bands", 3, nullptr) != 0) return false;
    vips::ImagePtr black(made);
    if (vips_linear1(black.get(), &made, 1.0, 128.0, "uchar", TRUE, nullptr) != 0) return false;
    vips::ImagePtr grey(made);
    return vips_pngsave(grey.get(), file.c_str(), "compression", 1, nullptr) == 0;
}

// A valid 30000 x 30000 PNG and a JPEG claiming 65500 x 65500: both are drawn, at the
// sizes asked for and at the largest a picture is decoded to, within a bounded heap.
TEST(LargePictures, DrawnInBoundedMemory) {
    TemporaryDirectory dir;
    ASSERT_TRUE(writeLargePng(dir / "large.png", 30000, 30000));
    const std::optional<testing::Bytes> small = testing::encodedImage(".jpg", 64, 64);
    ASSERT_TRUE(small);
    testing::writeFile(dir / "claimed.jpg", testing::withClaimedSize(*small, 65500, 65500));

    for (const char* name : {"large.png", "claimed.jpg"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path file = dir / name;
        const std::optional<PixelSize> size = PhotoImages::orientedPixelSize(file);
        ASSERT_TRUE(size);
        const auto largest = static_cast<int>(PhotoImages::pixelSize(std::nullopt, {500, 500}, *size));
        EXPECT_EQ(largest, 15811);
        for (const int asked : {400, 1800}) {
            const auto start = std::chrono::steady_clock::now();
            lumograph::testing::HeapPeak heap;
            const std::optional<Bitmap> thumbnail = PhotoImages::thumbnail(file, asked);
            const std::int64_t peak = heap.peakGrowth();
            ASSERT_TRUE(thumbnail);
            EXPECT_EQ(std::max(thumbnail->width, thumbnail->height), asked);
            EXPECT_LT(peak, drawingMargin);
            std::printf("%s at %d: %.1f s, heap peak +%.0f MB\n", name, asked,
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), peak / 1e6);
        }
        const auto start = std::chrono::steady_clock::now();
        lumograph::testing::HeapPeak heap;
        const std::optional<PdfPictures> pictures = PhotoImages::pdfPictures(file, largest, 0.9, 160, 0.7);
        const std::int64_t peak = heap.peakGrowth();
        ASSERT_TRUE(pictures);
        EXPECT_EQ(pictures->page.width, largest);
        EXPECT_LT(peak, drawingMargin + static_cast<std::int64_t>(pictures->page.jpeg.size()));
        std::printf("%s for the PDF at %d: %.1f s, heap peak +%.0f MB, page picture %.1f MB\n", name, largest,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), peak / 1e6,
                    static_cast<double>(pictures->page.jpeg.size()) / 1e6);
    }
}

}  // namespace
}  // namespace lumograph
