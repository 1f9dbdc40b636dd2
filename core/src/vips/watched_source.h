#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <stop_token>

#include "vips/vips_runtime.h"

// libvips sources whose reads a stop ends and whose progress can be followed. A picture
// that libvips decodes whole (a progressive JPEG, an interlaced PNG) spends seconds inside
// libjpeg or libpng before its first rows come out, where nothing else can reach it: only
// its reads. Once the stop is requested every read finds the end of the data, so the
// decoder stops reading and ends as on a file cut short: it fails, or (libjpeg, unless
// told to fail on a truncated file) finishes the picture with grey. A HEIF file (HEIC,
// AVIF) is read on to its end: libheif aborts the process on a read that fails, and its
// decode does not hear the stop. A caller that passes a stop must therefore drop whatever
// comes out once the stop was requested.
//
// A source never has libvips map a file, and never tells it a length of 0: libvips asserts
// on an unmappable source of no bytes, which ends the process. A file source's length is
// the size its file had when the source was made: its reads never go past that, and a
// file that loses bytes afterwards reads as a file cut short where it now ends. A HEIF
// file is read whole when its source is made, so that no later change to the file can
// make its reads fail.
//
// Threads: a source is read by one thread at a time (libvips serialises a source's
// reads); its stop may be requested, and a ReadsWatch made or ended, from any thread.
namespace lumograph::vips {

using SourcePtr = std::unique_ptr<VipsSource, ObjectUnref>;

// A source on the file giving libvips the same bytes as its own file source (the same
// pixels), its reads ending once `stop` is requested. Null when the file cannot be opened,
// is not a regular file or is empty, or is a HEIF file too large to be held in memory.
SourcePtr watchedFileSource(const std::filesystem::path& file, std::stop_token stop = {});

// A source on `bytes`, which must outlive it, its reads ending once `stop` is requested.
// Null when `bytes` is empty.
SourcePtr watchedMemorySource(std::span<const std::uint8_t> bytes, std::stop_token stop = {});

// Tells `read` the share of the source's bytes (0...1) read since the watch began, on the
// thread that reads, after each read, until the watch ends or a newer watch of the source
// begins. A source not made by watchedFileSource() or watchedMemorySource() tells
// nothing. The source must outlive the watch.
class ReadsWatch {
public:
    using Told = std::function<void(double share)>;

    ReadsWatch(VipsSource* source, Told read);
    ReadsWatch(const ReadsWatch&) = delete;
    ReadsWatch& operator=(const ReadsWatch&) = delete;
    ~ReadsWatch();

private:
    VipsSource* source_;
    std::uint64_t number_ = 0;
};

}  // namespace lumograph::vips
