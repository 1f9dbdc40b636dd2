/*
 * Pairs each C object type with its library's own release call, so that a unique_ptr gives up
 * exactly one reference, or the object itself, when it goes.
 */
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>

// Owning handles for cairo and Pango objects.
namespace lumograph::cairo {

struct SurfaceDestroy {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDestroy {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
// Takes void* so that one deleter serves every GObject type; g_object_unref() rejects null, hence
// the test.
struct GObjectUnref {
    void operator()(void* o) const {
        if (o != nullptr) g_object_unref(o);
    }
};
// A font description has no reference count: wrap only one the caller owns.
struct FontDescriptionFree {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
struct AttrListUnref {
    void operator()(PangoAttrList* l) const { pango_attr_list_unref(l); }
};

using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDestroy>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDestroy>;
using LayoutPtr = std::unique_ptr<PangoLayout, GObjectUnref>;
using FontDescriptionPtr = std::unique_ptr<PangoFontDescription, FontDescriptionFree>;
using AttrListPtr = std::unique_ptr<PangoAttrList, AttrListUnref>;

}  // namespace lumograph::cairo
