#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <vector>

#include "lumograph/image/picture_progress.h"

namespace lumograph {

// One picture of a photo for a PDF: JPEG bytes and their pixel size, or the photo file
// itself when its own bytes go into the PDF unchanged.
struct PdfPicture {
    std::vector<std::uint8_t> jpeg;  // empty when `wholeFile`
    int width = 0;
    int height = 0;
    bool wholeFile = false;

    friend bool operator==(const PdfPicture&, const PdfPicture&) = default;
};

// The two pictures a PDF export needs of a photo that is drawn both on pages and in the
// photo index: the page picture and the small index picture, made from one decode.
struct PdfPictures {
    PdfPicture page;
    PdfPicture index;

    friend bool operator==(const PdfPictures&, const PdfPictures&) = default;
};

namespace PhotoImages {

// Both pictures of a photo file from one decode. The page picture is what pdfImage() gives
// for `pageMaxPixel` and `pageQuality`: the file itself for an upright 3-component sRGB
// (or untagged) JPEG no larger than that, otherwise the photo thumbnailed with its
// orientation applied, in sRGB, on white and encoded at `pageQuality`. The index picture,
// at most `indexMaxPixel` on its long side and encoded at `indexQuality`, is the decoded
// page picture shrunk by area averaging in the same pass (a reduced decode of the file
// when the file itself is used). None when the file cannot be read or decoded, or when a
// stop was requested on `stop` (seen while it waits for its turn to be decoded whole, in
// the decode's reads of the file, between its steps and between rows of the encoding).
// `progress`, when given, hears how far it has come, within a picture decoded whole as
// its file is read. Synchronous, safe from any thread.
std::optional<PdfPictures> pdfPictures(const std::filesystem::path& file, int pageMaxPixel, double pageQuality,
                                       int indexMaxPixel, double indexQuality, std::stop_token stop = {},
                                       const PictureProgress& progress = {});

}  // namespace PhotoImages
}  // namespace lumograph
