#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

#include "lumograph/image/decode_budget.h"
#include "vips/rows_progress.h"
#include "vips/vips_runtime.h"
#include "vips/watched_source.h"

// The steps photo pictures are made of, on libvips: opening a file, reading what its header
// says, thumbnailing, conversion to 8-bit sRGB on white and JPEG encoding. Every function
// is safe from any thread and clears the libvips error it caused.
namespace lumograph::vips {

// A source on the file that takes its name as it is (never as load options), its reads
// ending once `stop` is requested (see watchedFileSource()).
SourcePtr openFileSource(const std::filesystem::path& file, std::stop_token stop = {});

// The header of the first picture of the source, whatever size it gives; pixels are
// decoded only when asked for. None when no allowed loader reads it.
ImagePtr openAnyHeader(VipsSource* source);

// The header of the first picture of the source, as openAnyHeader(); also none when it
// has more pixels than a picture may be decoded to (PhotoImages::maximumPixels).
ImagePtr openPictureHeader(VipsSource* source);

// The same, for a picture that is only ever made smaller: one with more pixels than a
// picture may be decoded to is taken too unless tooLargeToDraw().
ImagePtr openShrinkableHeader(VipsSource* source);

// Whether the picture has more pixels than a picture may be decoded to and does not
// shrink while it loads: such a picture is never drawn, at any size.
bool tooLargeToDraw(VipsImage* header);

// Whether libvips reads the picture a few rows at a time and can shrink it as it goes, so
// that making it smaller costs little memory however large it is: a JPEG that is not
// progressive (libjpeg shrinks it while decoding) or a PNG that is not interlaced, with no
// more than PhotoImages::maximumShrinkingPixels decoded on the way. Progressive JPEGs and
// interlaced PNGs are decoded whole.
bool shrinksWhileLoading(VipsImage* header);

// The bytes decoding the picture whole takes at most, from its header: its pixels at
// their sample size (a JPEG's coefficients at two bytes a sample, as libjpeg keeps a
// progressive one), and an eighth more for libvips' working copies. 0 when
// shrinksWhileLoading(): such a picture is read a few rows at a time.
std::int64_t wholeDecodeBytes(VipsImage* header);

// Takes `header`'s whole-decode bytes from DecodeBudget::shared() into `lease`, waiting
// for them, unless `lease` already holds some or the picture is not decoded whole. Hold
// the lease until the picture's pixels are computed. False only when `stop` was requested
// before the bytes were granted.
bool leaseWholeDecode(VipsImage* header, std::optional<DecodeBudget::Lease>& lease, std::stop_token stop = {});

// What the header says: the loader's name, the EXIF orientation (1 when none).
std::string_view loaderName(VipsImage* image);
int orientation(VipsImage* image);

// Untagged, or tagged with an sRGB profile: the picture's colours need no conversion.
bool hasSRGBColours(VipsImage* image);

// A JPEG whose own bytes can stand for its picture at most `maxPixel` on its long side:
// upright, three bands of sRGB colour, and no larger than that.
bool canGoInWhole(VipsImage* header, int maxPixel);

// How a decode takes a file that ends early.
enum class CutShort {
    // Decodes what there is (libjpeg finishes the picture with grey), as a damaged photo is drawn.
    decodeWhatThereIs,
    // Fails at once. The reads of a decode that a stop reached find the file ended: this
    // way the decode ends there, where libjpeg would still go through the whole of a
    // progressive picture, a second or more for a large one, to fill it with grey.
    fail,
};

// The picture `attempt` makes (a std::optional), given how to take a file cut short, made
// so that a stop ends it soonest: when `stop` can be requested, the first attempt fails on
// a file cut short, and only when that fails with no stop requested (the file itself ends
// early, or is damaged) does a second decode what there is. Without a stop, one attempt
// decodes what there is.
template <typename Attempt>
auto decodeUnder(const std::stop_token& stop, const Attempt& attempt) {
    if (stop.stop_possible()) {
        auto made = attempt(CutShort::fail);
        if (made || stop.stop_requested()) return made;
    }
    return attempt(CutShort::decodeWhatThereIs);
}

// A thumbnail at most `maxPixel` (at least 1) on its long side, never enlarged, with the
// orientation applied, and never more than PhotoImages::maximumPixels in all: a larger
// picture that shrinks while it loads is made smaller still. HEIF pictures are decoded
// whole, so their small embedded previews are never used. A picture decoded whole is
// decoded under `lease` (see leaseWholeDecode()), which the caller keeps until the
// thumbnail's pixels are computed. Null when the picture cannot be read or `stop` was
// requested while waiting for the lease. A file that ends early is taken as `cutShort`
// says, when its pixels are computed (or at once for a picture turned by its
// orientation, which is computed here).
ImagePtr thumbnailOf(VipsSource* source, int maxPixel, std::optional<DecodeBudget::Lease>& lease,
                     std::stop_token stop = {}, CutShort cutShort = CutShort::decodeWhatThereIs);

// 8-bit sRGB with three bands, or four when the picture has alpha.
ImagePtr toSRGBWithAlpha(VipsImage* image);

// 8-bit sRGB with three bands, any alpha composited on white.
ImagePtr toSRGBOnWhite(VipsImage* image);

// Computes `image` (8-bit) once, handing each band of rows to `rows` as it arrives, top
// to bottom, on one thread at a time. False when libvips failed or `rows` returned false.
using RowsArrived = std::function<bool(const std::uint8_t* rows, std::ptrdiff_t stride, int count)>;
bool forEachRows(VipsImage* image, const RowsArrived& rows);

// Baseline JPEG at `quality` (0...1) without metadata, with optimised Huffman tables where
// jpeg::optimisesCoding() allows.
std::optional<std::vector<std::uint8_t>> jpegBytes(VipsImage* image, double quality);

// The same JPEG as jpegBytes() of an 8-bit image of three bands, encoded by jpeg::Encoder
// while the rows are computed: `stop` is seen between bands of rows and `progress` told as
// they arrive. None when stopped or anything failed.
std::optional<std::vector<std::uint8_t>> jpegOfRows(VipsImage* image, double quality, const std::stop_token& stop,
                                                    RowsProgress& progress);

}  // namespace lumograph::vips
