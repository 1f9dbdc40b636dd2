#pragma once

#include "lumograph/image/bitmap.h"
#include "lumograph/sample/sample_scenes.h"

// The photographic finish of a sample picture, applied to its pixels after the shapes are
// drawn: a dark vignette and a faint grain. Both take the picture as opaque (its alpha
// bytes are ignored) and leave it opaque. Pure functions of the pixels; any thread.
namespace lumograph::sample {

// Black laid over the picture as a radial gradient in scene space (so an ellipse when the
// picture is stretched): clear up to 550 units from the scene centre (800, 600), then
// rising evenly to 22 per cent at 1000 units, the distance of the corners, and beyond.
// Sampled at pixel centres.
void addVignette(Bitmap& picture);

// The grey texture laid over the picture with the overlay blend mode at 10 per cent, one
// texture pixel per picture pixel whatever the picture's shape. The tiles stand upright
// in rows from the bottom left corner, as in a y-up drawing space: the picture's bottom
// row shows the texture's bottom row.
void addGrain(Bitmap& picture, const SampleScenes::NoiseTexture& texture);

// One channel after the grain: the destination level `d` with the overlay of grey level
// `g` at 10 per cent, 0.9 d + 0.1 overlay(d, g), rounded.
std::uint8_t grained(std::uint8_t d, std::uint8_t g);

}  // namespace lumograph::sample
