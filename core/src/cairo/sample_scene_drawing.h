#pragma once

#include <cairo.h>

#include "lumograph/sample/sample_scenes.h"
#include "sample/split_mix64.h"

// The cairo side of the sample pictures. The scene functions draw into a context whose
// transformation maps scene space (1600 by 1200 units, origin at the bottom left, y up)
// onto the target; `random` is the picture's scene generator, advanced by what a scene
// draws from it. Threads: one context per thread, as cairo requires.
namespace lumograph::cairo::sampleScenes {

// A room (entry ... bedroom) in one-point perspective: ceiling, walls, floor, furnishings.
void drawInterior(cairo_t* cr, SampleScenes::Kind kind, sample::SplitMix64& random);

// An outside view (frontYard ... deckAfter): sky, clouds, ground and the kind's shapes.
void drawExterior(cairo_t* cr, SampleScenes::Kind kind, sample::SplitMix64& random);

}  // namespace lumograph::cairo::sampleScenes
