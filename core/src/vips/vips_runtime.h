#pragma once

#include <vips/vips.h>

#include <memory>

// The one entry to libvips. Every file that calls libvips includes this header and calls
// vipsStarted() before its first libvips call.
namespace lumograph::vips {

// Starts libvips once for the process; safe from any thread, cheap after the first call.
// Photos are outside input: loaders that run foreign code (PDF, SVG, ImageMagick and every
// other operation libvips marks untrusted) are blocked, and the operation cache is off so
// no decoded pixels outlive their use. False when libvips could not start.
bool vipsStarted();

struct ObjectUnref {
    void operator()(void* object) const {
        if (object != nullptr) g_object_unref(object);
    }
};

// Owning handles for libvips objects.
using ImagePtr = std::unique_ptr<VipsImage, ObjectUnref>;
using BlobPtr = std::unique_ptr<VipsBlob, decltype([](VipsBlob* b) { if (b) vips_area_unref(VIPS_AREA(b)); })>;

}  // namespace lumograph::vips
