#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include "lumograph/geometry/pixel_size.h"
#include "lumograph/geometry/size.h"
#include "lumograph/image/bitmap.h"
#include "lumograph/image/picture_progress.h"
#include "lumograph/metadata/image_properties.h"
#include "lumograph/render/page_image.h"

// Reading photos from files or bytes and re-encoding them. Photos are outside input:
// loaders that run foreign code are blocked, and no picture is decoded to more than a sane
// pixel count. A larger picture is drawn smaller, shrunk while it loads, where its format
// allows that in little memory (a JPEG that is not progressive, a PNG that is not
// interlaced); any other is refused. All functions are synchronous, keep no state and are
// safe from any thread.
namespace lumograph::PhotoImages {

// The long side of the photo thumbnails kept in memory for lists and page previews.
inline constexpr int previewPixels = 400;

// No picture is decoded to more pixels than this.
inline constexpr std::int64_t maximumPixels = 250'000'000;
// Nor to a longer side than this (the most a page picture's surface may have).
inline constexpr int maximumSide = 32767;
// A larger picture that shrinks while it loads is read a few rows at a time, but every row
// is still decoded: it is read only when no more pixels than this are decoded on the way
// (for a JPEG an eighth of each side, libjpeg's smallest scale; for a PNG all of them).
inline constexpr std::int64_t maximumShrinkingPixels = 1'000'000'000;

// The longest side a picture of `width` x `height` pixels is drawn with at most: its own,
// unless that leaves more than maximumSide or more than maximumPixels in all.
std::int64_t largestDrawnSide(std::int64_t width, std::int64_t height);

// Why a photo file that could not be drawn cannot be.
struct Unreadable {
    enum class Kind {
        noPicture,  // nothing in it decodes as a picture
        tooLarge,   // more pixels than a picture may be decoded to, and it cannot be shrunk while it loads
    };
    Kind kind = Kind::noPicture;
    // The stored size its header gives, when it gives one.
    PixelSize size;

    friend bool operator==(const Unreadable&, const Unreadable&) = default;
};

// Why the file cannot be drawn, from its header: too large, or else no picture.
Unreadable whyUnreadable(const std::filesystem::path& file);

// A picture at most `maxPixel` on its long side (at least 1), never enlarged, made from
// the full image with the EXIF orientation applied and converted to sRGB. A `stop`
// requested before the picture is made ends the call early with none: a picture waiting
// for its turn to be decoded whole leaves the line, one being decoded stops reading its
// file, and one being computed stops between tiles.
std::optional<Bitmap> thumbnail(const std::filesystem::path& file, int maxPixel, std::stop_token stop = {});
std::optional<Bitmap> thumbnail(std::span<const std::uint8_t> data, int maxPixel);

// The picture encoded as a baseline JPEG at `quality` (0...1), without metadata.
std::optional<std::vector<std::uint8_t>> jpegData(const Bitmap& image, double quality);

// The picture as lossless WebP: losslessImage() of the bytes gives back exactly these
// pixels (a translucent picture is stored with straight colour, which premultiplies back
// to the same values).
std::optional<std::vector<std::uint8_t>> losslessData(const Bitmap& image);

// The picture of losslessData() bytes; none for anything that is not a whole WebP picture
// of exactly `size`, which is checked before any pixel is decoded.
std::optional<Bitmap> losslessImage(std::span<const std::uint8_t> data, PixelSize size);

// The size the header of losslessData() bytes gives, read without decoding any pixel;
// none when they are not WebP.
std::optional<PixelSize> losslessSize(std::span<const std::uint8_t> data);

// The file formats pictures can be encoded in.
enum class ImageType { jpeg, png, heic };

// Whether this machine can encode the type. JPEG and PNG come with libvips; HEIC needs a
// HEVC encoder behind libheif, which is tried once per process on a small picture.
bool canEncode(ImageType type);

// The picture encoded as `type` with the EXIF, TIFF and GPS values of `properties`, and
// `quality` (0...1) for the lossy types. JPEG has no alpha: the picture is put on white;
// PNG and HEIC keep it. The values go in through the photo metadata writer (for HEIC as
// the EXIF block libvips embeds); the pixel size and orientation entries of
// `properties.image` describe the picture itself and are not written. None when the
// picture is empty, the type cannot be encoded here or the metadata cannot be written.
std::optional<std::vector<std::uint8_t>> encode(const Bitmap& image, ImageType type, const ImageProperties& properties,
                                                double quality);

// The first picture of encoded bytes, decoded at full size (orientation not applied).
std::optional<Bitmap> image(std::span<const std::uint8_t> data);

// The picture of a photo file for a PDF, as JPEG bytes: an upright 3-component sRGB (or
// untagged) JPEG no larger than `maxPixel` that decodes cleanly goes in as its own bytes;
// anything else is thumbnailed to `maxPixel` (from what decodes of a damaged file) and
// encoded at `quality`. None when nothing decodes, or when a stop was requested on `stop`
// (seen while it waits for its turn to be decoded whole, in the decode's reads of the
// file, between its steps and between rows of the encoding). `progress`, when given,
// hears how far it has come, within a picture decoded whole as its file is read.
std::optional<PageImage> pdfImage(const std::filesystem::path& file, int maxPixel, double quality,
                                  std::stop_token stop = {}, const PictureProgress& progress = {});

// The size of a photo file as displayed (after its EXIF orientation), read from its header.
std::optional<PixelSize> orientedPixelSize(const std::filesystem::path& file);

// The long side in pixels a photo of oriented size `image` needs when fitted into a box of
// `box` points at `dpi` (none: its own pixels). Never more than the photo has, nor than
// largestDrawnSide(); at least 16.
std::int64_t pixelSize(std::optional<int> dpi, Size box, PixelSize image);

}  // namespace lumograph::PhotoImages
