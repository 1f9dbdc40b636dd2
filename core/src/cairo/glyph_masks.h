#pragma once

#include "cairo/cairo_handles.h"

// Glyphs drawn into bitmaps where Pango placed them, to an eighth of a pixel across, as a
// PDF places them. cairo's image backend puts every glyph it draws on a whole pixel, which
// spaces small letters unevenly ("Proper ty"), and filling the glyphs' outlines instead
// costs several times as much. So each glyph is filled from its outline once for each
// eighth-of-a-pixel offset across and kept as a coverage mask; a run of glyphs is gathered
// into one mask and painted in one go. Lines stay on whole pixels down: every glyph of a
// line shares its baseline, so that spaces no letter.
//
// Threads: each thread keeps masks of its own (about 4 MB, and those of one run past it), for the fonts it drew
// with; any thread may paint.
namespace lumograph::cairo::GlyphMasks {

// Paints the run `glyphs` of `font` in the context's source, its origin at (x, baseline)
// in user space, on an image surface. False, with nothing drawn, where the run cannot be
// drawn so: a transformation that does more than scale by positive factors and move, or a
// character Pango had no glyph for.
bool paint(cairo_t* cr, PangoFont* font, const PangoGlyphString* glyphs, double x, double baseline);

}  // namespace lumograph::cairo::GlyphMasks
