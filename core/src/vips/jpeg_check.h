#pragma once

#include <cstdint>
#include <span>
#include <stop_token>

#include "vips/rows_progress.h"
#include "vips/vips_runtime.h"

// Whether JPEG bytes may go into a PDF as they are.
namespace lumograph::vips {

// True when libjpeg reads the whole picture without an error or a warning (a bad Huffman
// table, corrupt or missing entropy-coded data, a truncated file). A PDF viewer decodes
// embedded JPEG bytes itself, so bytes that fail this test must be re-encoded from what
// decodes instead. Decodes at 1/8 scale, which still reads every coded block, telling
// `progress` as the bytes are read and the rows of that scale arrive; false too when a
// stop was requested on `stop` on the way (the stop ends the decode's reads). Safe from
// any thread.
bool jpegDecodesCleanly(std::span<const std::uint8_t> jpeg, const std::stop_token& stop, RowsProgress& progress);

// A thumbnail of the JPEG in `source`, at most `maxPixel` on its long side, whose pixels
// fail to compute (so that anything made from them fails too) unless the JPEG decodes
// cleanly. It decodes the whole picture at a reduced scale, so it serves as the check of
// a JPEG whose bytes go into a PDF and whose pixels are needed anyway. Null when the
// header cannot be read.
ImagePtr strictJpegThumbnail(VipsSource* source, int maxPixel);

}  // namespace lumograph::vips
