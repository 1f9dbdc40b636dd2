#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The one entry to libjpeg: JPEG compression fed rows as they arrive, so a picture can be
// encoded while it is being decoded, without ever holding its pixels whole.
namespace lumograph::jpeg {

// Whether a picture of this size is encoded with optimised Huffman tables. Making them
// takes a second pass over the whole picture, held by libjpeg as coefficients (six bytes
// a pixel at full chroma resolution, three with chroma subsampled): a picture for which
// that would pass 256 MiB (above some 40 megapixels) is encoded with the standard tables,
// a few rows at a time, instead.
bool optimisesCoding(int width, int height, double quality);

// Compresses one 8-bit RGB picture, top to bottom, into baseline JPEG bytes with the
// settings of every JPEG a PDF export writes: optimised Huffman tables (where
// optimisesCoding() allows), chroma subsampled 2 x 2 below quality 0.9, no markers beyond
// the frame and its tables.
//
// Threads: one encoder is used by one thread at a time (not always the same one).
class Encoder {
public:
    // None when the size is empty or libjpeg refuses it. `quality` is 0...1.
    static std::unique_ptr<Encoder> start(int width, int height, double quality);
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // The next `count` rows, `stride` bytes apart. False, now and from then on, once
    // libjpeg failed or more rows came than the picture has.
    bool addRows(const std::uint8_t* rows, std::ptrdiff_t stride, int count);

    // The JPEG; none when a call failed or rows are missing.
    std::optional<std::vector<std::uint8_t>> finish();

    struct State;  // libjpeg's side

private:
    explicit Encoder(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace lumograph::jpeg
