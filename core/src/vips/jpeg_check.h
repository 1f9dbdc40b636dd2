#pragma once

#include <cstdint>
#include <span>

// Whether JPEG bytes may go into a PDF as they are.
namespace lumograph::vips {

// True when libjpeg reads the whole picture without an error or a warning (a bad Huffman
// table, corrupt or missing entropy-coded data, a truncated file). A PDF viewer decodes
// embedded JPEG bytes itself, so bytes that fail this test must be re-encoded from what
// decodes instead. Decodes at 1/8 scale, which still reads every coded block. Safe from
// any thread.
bool jpegDecodesCleanly(std::span<const std::uint8_t> jpeg);

}  // namespace lumograph::vips
