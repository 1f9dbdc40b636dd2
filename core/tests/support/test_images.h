#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/programs.h"
#include "support/scratch_files.h"

// Small images made at test time, and the outside tools that check what we read and write.
namespace lumograph::testing {

// A grey image of the given size, encoded by libvips in the format of `suffix` (".jpg",
// ".png", ".tif", ".webp", ".heic"), with `exif` as its EXIF block when not empty. None when
// this libvips cannot save the format (HEIC needs a HEIF encoder).
std::optional<Bytes> encodedImage(const std::string& suffix, int width, int height, const Bytes& exif = {});

// The HEIC fixture: a grey 40 by 30 image saved by libvips, with libvips's own EXIF.
Bytes heicFixture();

// A JPEG or PNG (as encodedImage() makes them; ".jpg[interlace]" and ".png[interlace]"
// make progressive and interlaced ones) whose header claims another size, its pixel data
// left as it was: a picture far larger than its bytes. Empty for any other bytes.
Bytes withClaimedSize(Bytes picture, std::uint32_t width, std::uint32_t height);

// Whether tests may encode HEIC. libx265, the HEVC encoder behind libvips's HEIC saving,
// leaves buffers allocated in libvips's worker threads; under the leak checker that is
// allowed only once tests/lsan.supp names libx265.
bool heicEncodingAllowed();

// exiftool's reading of a file: `exiftool -j -n -G1 -a <extra> <file>`, the one object of
// its JSON answer, with keys such as "ExifIFD:DateTimeOriginal" and numbers as numbers.
// Null when exiftool fails.
nlohmann::json exiftoolTags(const std::filesystem::path& file, const std::vector<std::string>& extra = {});

}  // namespace lumograph::testing
