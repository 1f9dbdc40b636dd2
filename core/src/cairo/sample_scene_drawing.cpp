/*
 * Draws sample pictures as flat shapes in a 1600 by 1200 scene space with y up, then finishes them
 * on the pixels. SampleScenes::image() wraps a bitmap in a cairo surface, sets the transformation,
 * and hands over to drawInterior() or drawExterior(), which paint back to front with the small
 * fill and stroke helpers. One seeded generator runs through the whole scene, so the number and
 * order of its draws are part of the picture. Vignette and grain follow once cairo has let go of
 * the pixels.
 */
#include "cairo/sample_scene_drawing.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "cairo/cairo_handles.h"
#include "lumograph/geometry/point.h"
#include "lumograph/geometry/rect.h"
#include "sample/scene_finish.h"

namespace lumograph::cairo::sampleScenes {
namespace {

using SampleScenes::Kind;

// An sRGB colour, components 0...1.
struct Rgb {
    double red = 0;
    double green = 0;
    double blue = 0;

    // No clamping: factors below 1 darken, as 0.90 times 0.9 gives 0.81, while larger ones could
    // leave the 0...1 range.
    constexpr Rgb times(double factor) const { return {red * factor, green * factor, blue * factor}; }
};

using Line = std::pair<Point, Point>;

void setColor(cairo_t* cr, const Rgb& c, double alpha = 1) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, alpha); }

void fillRect(cairo_t* cr, const Rect& r, const Rgb& color, double alpha = 1) {
    setColor(cr, color, alpha);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_fill(cr);
}

// Adds a unit circle under a scaled matrix. Path points are transformed as they are added, so the
// matrix can be restored before filling, and cairo_restore() leaves the path alone. The new
// sub-path keeps a line from being drawn from an earlier current point. A zero width or height
// makes the matrix singular, which puts the context into an error state.
void addEllipse(cairo_t* cr, const Rect& r) {
    cairo_save(cr);
    cairo_translate(cr, r.midX(), r.midY());
    cairo_scale(cr, r.width / 2, r.height / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_close_path(cr);
    cairo_restore(cr);
}

void fillEllipse(cairo_t* cr, const Rect& r, const Rgb& color, double alpha = 1) {
    setColor(cr, color, alpha);
    addEllipse(cr, r);
    cairo_fill(cr);
}

// A circle of diameter d centred at (x, y).
void fillCircle(cairo_t* cr, double x, double y, double d, const Rgb& color) {
    fillEllipse(cr, {x - d / 2, y - d / 2, d, d}, color);
}

void fillPolygon(cairo_t* cr, std::initializer_list<Point> points, const Rgb& color) {
    setColor(cr, color);
    bool first = true;
    for (const Point& p : points) {
        if (first) {
            cairo_move_to(cr, p.x, p.y);
            first = false;
        } else {
            cairo_line_to(cr, p.x, p.y);
        }
    }
    cairo_close_path(cr);
    cairo_fill(cr);
}

// Four quarter arcs, counterclockwise in y-up space from the bottom right corner; cairo_arc()
// joins each to the one before with a straight line, which makes the sides. The radius must not
// exceed half the shorter side, or the arcs overlap.
void fillRoundedRect(cairo_t* cr, const Rect& r, double radius, const Rgb& color) {
    const double pi = std::numbers::pi;
    setColor(cr, color);
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.maxX() - radius, r.minY() + radius, radius, -pi / 2, 0);
    cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, pi / 2);
    cairo_arc(cr, r.minX() + radius, r.maxY() - radius, radius, pi / 2, pi);
    cairo_arc(cr, r.minX() + radius, r.minY() + radius, radius, pi, 3 * pi / 2);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// The line is centred on the edge, so a width of 14 covers 7 units on either side of it.
void strokeRect(cairo_t* cr, const Rect& r, const Rgb& color, double width) {
    setColor(cr, color);
    cairo_set_line_width(cr, width);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_stroke(cr);
}

// The lines as one path, stroked once.
void strokeLines(cairo_t* cr, const std::vector<Line>& lines, const Rgb& color, double width) {
    setColor(cr, color);
    cairo_set_line_width(cr, width);
    for (const auto& [from, to] : lines) {
        cairo_move_to(cr, from.x, from.y);
        cairo_line_to(cr, to.x, to.y);
    }
    cairo_stroke(cr);
}

// Paints a two-colour linear gradient over the current clip: colours at locations 0 and
// 1, continued past the end when `extendAfter`, nothing beyond the ends otherwise.
void paintLinearGradient(cairo_t* cr, Point from, Point to, const Rgb& start, const Rgb& end, bool extendAfter) {
    cairo_pattern_t* gradient = cairo_pattern_create_linear(from.x, from.y, to.x, to.y);
    cairo_pattern_add_color_stop_rgb(gradient, 0, start.red, start.green, start.blue);
    cairo_pattern_add_color_stop_rgb(gradient, 1, end.red, end.green, end.blue);
    // PAD also continues the start colour before location 0; every gradient here starts
    // at or beyond the top edge, so only the continuation after the end shows.
    cairo_pattern_set_extend(gradient, extendAfter ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    cairo_set_source(cr, gradient);
    cairo_paint(cr);
    // The context holds its own reference to its source, so this gives up only ours.
    cairo_pattern_destroy(gradient);
}

// ---- Rooms ----

constexpr Rect backWall{420, 360, 760, 500};

// What differs in the shell from room to room; the furnishings have functions of their own.
struct RoomLook {
    Rgb wall;
    bool tileFloor = false;
    std::optional<Rect> window;
};

// The ceiling mark shares the living room's look, so the two scenes differ only in the mark
// itself. Kinds not listed get black walls, a board floor and no window.
RoomLook roomLook(Kind kind) {
    switch (kind) {
        case Kind::entry: return {{0.90, 0.88, 0.84}, false, std::nullopt};
        case Kind::livingRoom:
        case Kind::ceilingMark: return {{0.91, 0.89, 0.85}, false, Rect{650, 560, 300, 220}};
        case Kind::kitchen: return {{0.93, 0.90, 0.82}, true, Rect{690, 600, 220, 170}};
        case Kind::bathroom: return {{0.86, 0.91, 0.93}, true, std::nullopt};
        case Kind::bedroom: return {{0.88, 0.86, 0.92}, false, Rect{520, 600, 200, 180}};
        default: return {};
    }
}

void drawWindow(cairo_t* cr, const Rect& w) {
    cairo_save(cr);
    cairo_rectangle(cr, w.x, w.y, w.width, w.height);
    cairo_clip(cr);
    paintLinearGradient(cr, {w.midX(), w.maxY()}, {w.midX(), w.minY()}, {0.55, 0.75, 0.95}, {0.85, 0.92, 0.98}, false);
    // A tree top seen through the glass.
    fillEllipse(cr, {w.minX() - 40, w.minY() - 60, 0.7 * w.width, 140}, {0.45, 0.62, 0.40});
    cairo_restore(cr);

    // The frame is stroked after the clip is lifted; inside it, the outer 7 of its 14 units would
    // be cut off.
    const Rgb frame{0.98, 0.98, 0.97};
    strokeRect(cr, w, frame, 14);
    const Line upright{{w.midX(), w.minY()}, {w.midX(), w.maxY()}};
    const Line across{{w.minX(), w.midY()}, {w.maxX(), w.midY()}};
    strokeLines(cr, {upright, across}, frame, 8);
}

// Ceiling, side walls and floor are trapezoids running from the picture's corners to the back
// wall's corners, (420, 360) to (1180, 860). Moving `backWall` means changing these numbers too,
// as they are written out here and in the furnishings.
void drawRoomShell(cairo_t* cr, const RoomLook& look) {
    fillPolygon(cr, {{0, 1200}, {1600, 1200}, {1180, 860}, {420, 860}}, {0.96, 0.96, 0.95});
    // The side walls are darker shades of the back wall, the right one more so, which lets the
    // corners show without outlines.
    fillPolygon(cr, {{0, 0}, {420, 360}, {420, 860}, {0, 1200}}, look.wall.times(0.9));
    fillPolygon(cr, {{1600, 0}, {1180, 360}, {1180, 860}, {1600, 1200}}, look.wall.times(0.84));
    fillRect(cr, backWall, look.wall);

    const Rgb floorFill = look.tileFloor ? Rgb{0.78, 0.78, 0.76} : Rgb{0.62, 0.45, 0.30};
    const Rgb floorLine = look.tileFloor ? Rgb{0.66, 0.66, 0.64} : Rgb{0.50, 0.35, 0.22};
    fillPolygon(cr, {{0, 0}, {1600, 0}, {1180, 360}, {420, 360}}, floorFill);
    // Boards or tile joints run towards the vanishing point; tiles add cross joints that
    // close up with distance.
    std::vector<Line> lines;
    // Thirteen lines from the front edge to the foot of the back wall. The outermost follow the
    // side walls, k = 0 going from (0, 0) to (420, 360), and k = 6 stands upright at x = 800.
    for (int k = 0; k <= 12; ++k) lines.push_back({{1600.0 * k / 12, 0}, {420 + 760.0 * k / 12, 360}});
    strokeLines(cr, lines, floorLine, 3);
    if (look.tileFloor) {
        std::vector<Line> cross;
        for (int k = 1; k <= 5; ++k) {
            // f is how far the joint lies towards the back wall, and (420 f, 360 f) is on the foot
            // of the left wall. For k = 5, f is about 0.25 and y about 91; for k = 1, f is about
            // 0.94 and y about 340. The gaps thus shrink from 91 units at the front to about 20 at
            // the back.
            const double f = 1 - std::pow(k / 6.0, 1.6);
            cross.push_back({{420 * f, 360 * f}, {1600 - 420 * f, 360 * f}});
        }
        strokeLines(cr, cross, floorLine, 3);
    }
    fillRect(cr, {420, 360, 760, 16}, {0.97, 0.97, 0.96});
}

// The door starts at y = 376, on top of the 16-unit strip that drawRoomShell() lays along the foot
// of the back wall.
void drawEntry(cairo_t* cr) {
    fillRect(cr, {700, 376, 200, 420}, {0.45, 0.30, 0.22});
    strokeRect(cr, {730, 600, 140, 160}, {0.36, 0.24, 0.17}, 6);
    strokeRect(cr, {730, 410, 140, 160}, {0.36, 0.24, 0.17}, 6);
    fillEllipse(cr, {865, 570, 20, 20}, {0.85, 0.75, 0.30});
    for (double x : {960.0, 1005.0, 1050.0, 1095.0}) fillRect(cr, {x, 680, 10, 30}, {0.30, 0.30, 0.30});
    fillPolygon(cr, {{620, 230}, {980, 230}, {940, 330}, {660, 330}}, {0.50, 0.38, 0.30});
}

void drawLivingRoom(cairo_t* cr, bool ceilingMark) {
    fillPolygon(cr, {{360, 110}, {1240, 110}, {1080, 300}, {520, 300}}, {0.55, 0.62, 0.70});
    fillRoundedRect(cr, {560, 360, 480, 170}, 26, {0.35, 0.45, 0.55});
    for (double x : {590.0, 735.0, 880.0}) fillRoundedRect(cr, {x, 410, 130, 90}, 14, {0.42, 0.53, 0.63});
    fillRect(cr, {1115, 360, 8, 260}, {0.30, 0.30, 0.30});
    fillPolygon(cr, {{1070, 600}, {1170, 600}, {1145, 680}, {1095, 680}}, {0.98, 0.93, 0.80});
    // Both ellipses lie above y = 860, on the ceiling. The smaller is wholly inside the larger and
    // both are translucent, so the middle comes out darker than the rim.
    if (ceilingMark) {
        fillEllipse(cr, {780, 950, 220, 110}, {0.70, 0.58, 0.40}, 0.55);
        fillEllipse(cr, {830, 975, 120, 60}, {0.62, 0.50, 0.34}, 0.45);
    }
}

void drawKitchen(cairo_t* cr) {
    const Rgb cabinet{0.80, 0.70, 0.55};
    fillRect(cr, {440, 640, 220, 200}, cabinet);
    fillRect(cr, {940, 640, 220, 200}, cabinet);
    fillRect(cr, {430, 380, 740, 180}, cabinet);
    fillRect(cr, {420, 560, 760, 24}, {0.30, 0.30, 0.32});
    std::vector<Line> doors;
    for (double x : {430.0, 578.0, 726.0, 874.0, 1022.0, 1170.0}) doors.push_back({{x, 380}, {x, 560}});
    doors.push_back({{550, 640}, {550, 840}});
    doors.push_back({{1050, 640}, {1050, 840}});
    strokeLines(cr, doors, {0.62, 0.52, 0.40}, 4);
    fillRect(cr, {730, 566, 140, 12}, {0.86, 0.87, 0.88});
    fillRect(cr, {1230, 200, 220, 380}, {0.25, 0.25, 0.26});
    fillRect(cr, {1260, 250, 160, 180}, {0.15, 0.15, 0.16});
}

void drawBathroom(cairo_t* cr) {
    std::vector<Line> tiles;
    // The joints go on first so that the furnishings cover them. Sixteen uprights run from 420 to
    // 1170 and seven level lines from 360 to 660, both 50 apart.
    for (int x = 420; x <= 1170; x += 50) tiles.push_back({{double(x), 360}, {double(x), 660}});
    for (int y = 360; y <= 660; y += 50) tiles.push_back({{420, double(y)}, {1180, double(y)}});
    strokeLines(cr, tiles, {0.75, 0.82, 0.85}, 3);
    fillRoundedRect(cr, {440, 330, 460, 170}, 40, {0.98, 0.98, 0.98});
    fillRect(cr, {960, 330, 200, 220}, {0.70, 0.60, 0.48});
    fillRect(cr, {950, 550, 220, 20}, {0.97, 0.97, 0.97});
    fillRect(cr, {985, 620, 150, 190}, {0.80, 0.88, 0.92});
    strokeRect(cr, {985, 620, 150, 190}, {0.60, 0.60, 0.62}, 6);
}

// Painted from back to front: each later shape overlaps the one behind it, so the order of the
// calls decides what is hidden.
void drawBedroom(cairo_t* cr) {
    fillRect(cr, {760, 380, 360, 260}, {0.55, 0.40, 0.30});
    fillRect(cr, {740, 240, 400, 220}, {0.93, 0.93, 0.95});
    fillPolygon(cr, {{700, 120}, {1180, 120}, {1140, 400}, {740, 400}}, {0.45, 0.55, 0.72});
    fillRoundedRect(cr, {790, 420, 130, 60}, 20, {0.98, 0.98, 0.99});
    fillRoundedRect(cr, {960, 420, 130, 60}, 20, {0.98, 0.98, 0.99});
    fillRect(cr, {1150, 360, 90, 120}, {0.60, 0.46, 0.34});
}

// ---- Outside ----

void drawHouse(cairo_t* cr, double x, double w, const Rgb& wall) {
    // Everything is placed from x and w, with the ground line fixed at y = 540. The roof overhangs
    // by 30 on each side, and the windows sit 50 in from either wall. Below a width of 430 the
    // centred door would run into the windows; the callers pass 520 to 700.
    fillRect(cr, {x, 540, w, 300}, wall);
    fillPolygon(cr, {{x - 30, 840}, {x + w / 2, 1010}, {x + w + 30, 840}}, {0.36, 0.30, 0.30});
    fillRect(cr, {x + 50, 690, 120, 100}, {0.70, 0.84, 0.95});
    fillRect(cr, {x + w - 170, 690, 120, 100}, {0.70, 0.84, 0.95});
    fillRect(cr, {x + w / 2 - 45, 540, 90, 180}, {0.35, 0.22, 0.18});
}

// (x0, y0) is the middle of the trunk's foot, and s scales every size and offset. The crown tops
// out at y0 + 290 s, so y0 = 400 with s = 1.3 reaches 777.
void drawTree(cairo_t* cr, double x0, double y0, double s) {
    fillRect(cr, {x0 - 12 * s, y0, 24 * s, 140 * s}, {0.40, 0.28, 0.18});
    const Rgb leaves{0.24, 0.48, 0.24};
    fillCircle(cr, x0 - 60 * s, y0 + 120 * s, 180 * s, leaves);
    fillCircle(cr, x0 + 50 * s, y0 + 130 * s, 170 * s, leaves);
    fillCircle(cr, x0, y0 + 190 * s, 200 * s, leaves);
}

// Shared by both lawn scenes so that the fence stays the same from one to the other. Pickets 34
// wide every 48 units leave gaps of 14; the last, at 1584, runs off the right edge.
void drawLawnFence(cairo_t* cr) {
    const Rgb fence{0.86, 0.82, 0.74};
    for (int i = 0; i <= 33; ++i) fillRect(cr, {48.0 * i, 520, 34, 200}, fence);
    fillRect(cr, {0, 620, 1600, 16}, fence);
}

// Takes three draws for each of 26 patches, then four for each of 60 blades. Every draw has a
// statement of its own, which fixes their order; as arguments of one function call they could be
// evaluated in any order and change the picture.
void drawLawnBefore(cairo_t* cr, sample::SplitMix64& random) {
    drawLawnFence(cr);
    fillRect(cr, {0, 0, 1600, 520}, {0.48, 0.58, 0.30});
    for (int k = 0; k < 26; ++k) {
        const double x = 1500 * random.uniform();
        const double y = 460 * random.uniform();
        const double s = 60 + 120 * random.uniform();
        fillEllipse(cr, {x, y, 1.6 * s, 0.6 * s}, {0.62, 0.52, 0.30}, 0.8);
    }
    std::vector<Line> grass;
    for (int k = 0; k < 60; ++k) {
        const double x = 1600 * random.uniform();
        const double y = 480 * random.uniform();
        const double dx = 24 * random.uniform() - 12;
        const double dy = 30 + 40 * random.uniform();
        grass.push_back({{x, y}, {x + dx, y + dy}});
    }
    strokeLines(cr, grass, {0.30, 0.45, 0.20}, 5);
}

void drawLawnAfter(cairo_t* cr) {
    drawLawnFence(cr);
    for (int i = 0; i <= 9; ++i) {
        const double b = 160.0 * i;
        // Along the bottom edge the stripes are 160 wide and 160 apart, so each begins where the
        // last one ends. They lean right and narrow to 120 at y = 520.
        fillPolygon(cr, {{b - 200, 0}, {b - 40, 0}, {b + 80, 520}, {b - 40, 520}},
                    i % 2 == 0 ? Rgb{0.30, 0.62, 0.28} : Rgb{0.36, 0.70, 0.32});
    }
}

// House, deck outline, boards and railing have the same geometry before and after; only the
// colours, the stains and the dark gap differ. The generator is used for the stains alone, so the
// state after the work draws nothing from it here.
void drawDeck(cairo_t* cr, bool before, sample::SplitMix64& random) {
    const Rgb fill = before ? Rgb{0.60, 0.60, 0.58} : Rgb{0.62, 0.40, 0.24};
    const Rgb boards = before ? Rgb{0.40, 0.40, 0.38} : Rgb{0.45, 0.28, 0.16};
    const Rgb railing = before ? Rgb{0.70, 0.70, 0.68} : Rgb{0.96, 0.95, 0.92};

    drawHouse(cr, 200, 700, {0.84, 0.80, 0.72});
    fillPolygon(cr, {{0, 0}, {1600, 0}, {1300, 420}, {300, 420}}, fill);
    // Board joints closing up with distance.
    std::vector<Line> lines;
    double step = 70;
    // Joints fall at 0, 70, 130.2 and so on, 13 in all. The shrinking steps add up to no more than
    // 70 / (1 - 0.86) = 500, so a limit of 500 or above would keep the loop from ending.
    for (double y = 0; y < 420; y += step, step *= 0.86) {
        // The ends follow the deck's slanted sides: x grows from 0 at y = 0 to 300 at y = 420,
        // mirrored on the right.
        lines.push_back({{300 * y / 420, y}, {1600 - 300 * y / 420, y}});
    }
    strokeLines(cr, lines, boards, 5);
    if (before) {
        for (int k = 0; k < 12; ++k) {
            const double x = 200 + 1100 * random.uniform();
            const double y = 20 + 340 * random.uniform();
            const double w = 60 + 100 * random.uniform();
            const double h = 14 + 16 * random.uniform();
            fillEllipse(cr, {x, y, w, h}, {0.48, 0.48, 0.46}, 0.6);
        }
        // The gap of a missing board.
        fillRect(cr, {420, 140, 760, 26}, {0.15, 0.13, 0.12});
    }
    // Sixteen posts come down the deck's right side towards the viewer, from (1320, 390) to (1590,
    // 0).
    for (int k = 0; k <= 15; ++k) fillRect(cr, {1320.0 + 18 * k, 390.0 - 26 * k, 10, 180}, railing);
}

}  // namespace

void drawInterior(cairo_t* cr, Kind kind, sample::SplitMix64& random) {
    // Saving the state keeps the colours and line widths set by the scene from reaching the
    // caller.
    cairo_save(cr);
    const RoomLook look = roomLook(kind);
    drawRoomShell(cr, look);
    if (look.window) drawWindow(cr, *look.window);
    switch (kind) {
        case Kind::entry: drawEntry(cr); break;
        case Kind::livingRoom: drawLivingRoom(cr, false); break;
        case Kind::ceilingMark: drawLivingRoom(cr, true); break;
        case Kind::kitchen: drawKitchen(cr); break;
        case Kind::bathroom: drawBathroom(cr); break;
        case Kind::bedroom: drawBedroom(cr); break;
        default: break;
    }
    cairo_restore(cr);
    // Rooms draw nothing at random; the generator still moves on by one draw.
    random.next();
}

void drawExterior(cairo_t* cr, Kind kind, sample::SplitMix64& random) {
    cairo_save(cr);
    paintLinearGradient(cr, {0, 1200}, {0, 500}, {0.42, 0.66, 0.92}, {0.80, 0.90, 0.98}, true);
    for (int k = 0; k < 3; ++k) {
        // The clouds take six draws whatever the kind, before any shape draws its own. Adding or
        // removing one here would shift the patches, blades and stains of the later scenes.
        const double x = 100 + 1300 * random.uniform();
        const double y = 950 + 170 * random.uniform();
        for (const Point& at : {Point{x, y}, Point{x + 45, y + 18}, Point{x + 90, y}, Point{x + 135, y + 18}}) {
            fillEllipse(cr, {at.x, at.y, 110, 70}, {1, 1, 1}, 0.85);
        }
    }
    fillRect(cr, {0, 0, 1600, 560}, {0.38, 0.60, 0.30});

    switch (kind) {
        case Kind::frontYard:
            drawHouse(cr, 520, 560, {0.86, 0.82, 0.74});
            // The path starts under the front door, which spans 755 to 845 for this house, and
            // widens towards the viewer. The trees come last, so they stand in front.
            fillPolygon(cr, {{760, 540}, {840, 540}, {980, 0}, {620, 0}}, {0.78, 0.76, 0.72});
            drawTree(cr, 260, 400, 1.3);
            drawTree(cr, 1340, 420, 1.1);
            break;
        case Kind::backyard: {
            drawHouse(cr, 300, 520, {0.78, 0.84, 0.86});
            const Rgb fence{0.92, 0.90, 0.86};
            // Fourteen pickets from 900 to 1550 fill the space to the right of the house, which
            // ends at 820.
            for (int k = 0; k <= 13; ++k) fillRect(cr, {900.0 + 50 * k, 530, 34, 180}, fence);
            fillRect(cr, {890, 600, 710, 16}, fence);
            drawTree(cr, 1250, 470, 0.9);
            break;
        }
        case Kind::lawnBefore: drawLawnBefore(cr, random); break;
        case Kind::lawnAfter: drawLawnAfter(cr); break;
        case Kind::deckBefore: drawDeck(cr, true, random); break;
        case Kind::deckAfter: drawDeck(cr, false, random); break;
        default: break;
    }
    cairo_restore(cr);
}

}  // namespace lumograph::cairo::sampleScenes

// The public entry of the sample pictures is defined here, beside the drawing, because
// only this folder calls cairo.
namespace lumograph::SampleScenes {

std::optional<Bitmap> image(Kind kind, std::int64_t variant, double width, double height) {
    // Written so that NaN fails too.
    if (!(width >= 1 && height >= 1 && width <= INT_MAX && height <= INT_MAX)) return std::nullopt;
    // Fractions are cut off, so 640.9 becomes 640; the range check above keeps the cast defined
    // and the result at least 1.
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    std::optional<Bitmap> bitmap = Bitmap::make(w, h);
    // cairo draws in place only if the bitmap's rows have exactly the stride it computes, which
    // for RGB24 is four bytes a pixel: 2560 for a width of 640. For a width it cannot handle it
    // gives -1, which is refused here as well.
    if (!bitmap || cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, w) != bitmap->stride) return std::nullopt;

    {
        // The picture has no alpha: cairo draws into the bitmap's own pixels as RGB24,
        // from black; the finish below makes the alpha bytes opaque.
        cairo::SurfacePtr surface(cairo_image_surface_create_for_data(bitmap->pixels.get(), CAIRO_FORMAT_RGB24, w, h,
                                                                      static_cast<int>(bitmap->stride)));
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
        cairo::ContextPtr context(cairo_create(surface.get()));
        cairo_t* cr = context.get();
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) return std::nullopt;

        // The seed comes from kind and variant, not from the size, so one picture has the same
        // scene at every size.
        sample::SplitMix64 random{sample::sceneSeed(kind, variant)};
        // Scene space: 1600 by 1200 units with y up, stretched over the whole bitmap.
        cairo_translate(cr, 0, h);
        // The negative factor turns y upwards. At 800 by 600 the scene's (0, 0) lands on (0, 600),
        // the bottom left, and (1600, 1200) on (800, 0). Another aspect ratio stretches the
        // shapes.
        cairo_scale(cr, w / sceneWidth, -h / sceneHeight);
        if (isRoom(kind)) {
            cairo::sampleScenes::drawInterior(cr, kind, random);
        } else {
            cairo::sampleScenes::drawExterior(cr, kind, random);
        }

        // A cairo context keeps its first error and ignores later drawing, so one check here
        // covers the whole scene.
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) return std::nullopt;
        context.reset();
        // Pending drawing must reach the bitmap's memory before the finish reads it. The surface
        // then goes at the end of this block, while the pixels it borrows still exist.
        cairo_surface_flush(surface.get());
    }

    // The photographic finish is computed on the pixels: cairo's radial gradients and
    // blend modes take their general, much slower paths for it.
    sample::addVignette(*bitmap);
    // A variant without a noise texture still gives a picture, just without grain.
    if (std::optional<NoiseTexture> texture = noiseTexture(variant)) sample::addGrain(*bitmap, *texture);
    return bitmap;
}

}  // namespace lumograph::SampleScenes
