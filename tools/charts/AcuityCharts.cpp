/*
 * Draws the chart symbols and a few icons as square greyscale pictures, black ink (0) on white
 * (255). DrawKind picks the drawing by kind number: the tumbling E, the cup and the letters are
 * filled cell by cell from 5 x 5 grids, while the Landolt C and the silhouettes are
 * signed-distance functions whose edges Shade smooths. DrawSilhouette first measures a shape and
 * then fits it to the square; Icon draws in a fixed frame. The result depends on the arguments
 * alone, and the order of the tables and shape lists fixes the number in each picture's name.
 */
#include "AcuityCharts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace charts {

namespace {

// ---- Grid optotypes ---------------------------------------------------------------------------------------

using Grid = std::array<const char*, 5>;  // rows from the top, 'X' filled

// The tumbling E faces right (its bars point right, the opening on the right).
constexpr Grid kE = {"XXXXX", "X....", "XXXXX", "X....", "XXXXX"};
// The 凹 optotype: a square cup, one stroke thick, opened by one stroke at the middle of its top.
constexpr Grid kConcave = {"XX.XX", "X...X", "X...X", "X...X", "XXXXX"};
// The position in this table becomes the number in the picture's name: E is 0 and 7 is 9.
// Inserting or reordering entries renumbers the pictures; the character is just a label that the
// drawing does not read.
constexpr std::pair<char, Grid> kLetters[] = {
    {'E', {"XXXXX", "X....", "XXXXX", "X....", "XXXXX"}},
    {'F', {"XXXXX", "X....", "XXXXX", "X....", "X...."}},
    {'H', {"X...X", "X...X", "XXXXX", "X...X", "X...X"}},
    {'L', {"X....", "X....", "X....", "X....", "XXXXX"}},
    {'P', {"XXXXX", "X...X", "XXXXX", "X....", "X...."}},
    {'U', {"X...X", "X...X", "X...X", "X...X", "XXXXX"}},
    {'2', {"XXXXX", "....X", "XXXXX", "X....", "XXXXX"}},
    {'3', {"XXXXX", "....X", "XXXXX", "....X", "XXXXX"}},
    {'5', {"XXXXX", "X....", "XXXXX", "....X", "XXXXX"}},
    {'7', {"XXXXX", "....X", "....X", "....X", "....X"}},
};

// Whether cell (col, row) is filled after turning the grid clockwise `quarters` times.
bool Filled(const Grid& g, int col, int row, int quarters) {
    // Walks the wanted cell back through one turn at a time. The mask drops full turns, so 4 is
    // the same as 0. After one turn the E's bars point down.
    for (int q = 0; q < (quarters & 3); ++q) {
        // Cell (col, row) of the turned grid is cell (row, 4 - col) of the grid before the turn.
        int c = row, r = 4 - col;
        // Both new values are computed before either is stored, because each depends on the
        // other's old value.
        col = c;
        row = r;
    }
    return g[row][col] == 'X';
}

// Each pixel belongs to exactly one cell, so strokes and gaps are whole cells of size / 5 pixels.
Picture DrawGrid(std::string name, const Grid& g, int quarters, int size) {
    Picture p{std::move(name), size, std::vector<uint8_t>(static_cast<size_t>(size) * size, 255)};
    // Integer division maps pixels to cells: at size 100, x = 19 is in column 0 and x = 20 in
    // column 1. The last pixel, 99, gives column 4, so the grid index stays in range.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (Filled(g, x * 5 / size, y * 5 / size, quarters))
                p.grey[static_cast<size_t>(y) * size + x] = 0;
    return p;
}

// ---- Signed distances (negative inside), in a frame with y up -----------------------------------------

struct P {
    float x, y;
};
using Shape = std::function<float(P)>;

float Circle(P p, P c, float r) {
    return std::hypot(p.x - c.x, p.y - c.y) - r;
}

// Zero lies exactly on the outline, but elsewhere this is no true distance. With radii 0.7 and
// 0.42, a point 0.1 beyond the long end gives 0.06, so the smoothed edge is a little wider there.
float Ellipse(P p, P c, float rx, float ry) {
    float k = std::min(rx, ry);
    return std::hypot((p.x - c.x) / rx, (p.y - c.y) / ry) * k - k;
}

// qx and qy are how far the point lies beyond the nearer side on each axis, negative within. For
// the box (0, 0) to (2, 1), the point (5, 5) has 3 and 4 and gives 5; the point (1, 0.5) has -1
// and -0.5 and gives -0.5, the distance to the nearest side.
float Box(P p, P lo, P hi) {
    float qx = std::max(lo.x - p.x, p.x - hi.x), qy = std::max(lo.y - p.y, p.y - hi.y);
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f);
}

float Capsule(P p, P a, P b, float r) {
    float dx = b.x - a.x, dy = b.y - a.y;
    // Position of the nearest point along the segment; clamping to 0..1 gives the round ends. The
    // two ends must differ, or this divides zero by zero.
    float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)) - r;
}

// Takes the nearest edge for the distance and the even-odd rule for the sign, so the points may
// run either way round and the outline may be concave, as in the star. Neighbouring points must
// differ, since an edge of zero length divides by zero.
float Polygon(P p, std::initializer_list<P> pts) {
    std::vector<P> v(pts);
    float d = 1e9f;
    bool inside = false;
    // Starting j at the last point makes the first edge the one that closes the outline.
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        P a = v[j], b = v[i];
        float ex = b.x - a.x, ey = b.y - a.y;
        float t = std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
        d = std::min(d, std::hypot(p.x - (a.x + t * ex), p.y - (a.y + t * ey)));
        // Counts edges crossed by a ray to the right. Comparing one end with > on both sides
        // counts a shared corner once, and a horizontal edge fails the first test, so the division
        // by ey is not reached with zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * ex / ey) inside = !inside;
    }
    return inside ? -d : d;
}

// The smallest distance wins, so a point inside one shape is inside the union. The list must not
// be empty, as the result of min_element is dereferenced.
float Union(std::initializer_list<float> ds) {
    return *std::min_element(ds.begin(), ds.end());
}
// Negating the hole turns its inside out, and the larger value keeps points that are in the shape
// and outside the hole. What is joined on after a cut is not affected by it, which several
// pictures below rely on.
float Cut(float d, float hole) {
    return std::max(d, -hole);
}
// A band centred on the circle, so its full thickness is twice halfWidth.
float Ring(P p, P c, float r, float halfWidth) {
    return std::fabs(std::hypot(p.x - c.x, p.y - c.y) - r) - halfWidth;
}

// The Landolt C on the 5 x 5 grid: outer diameter 5 strokes, inner 3, the gap one stroke wide, its
// opening towards `degrees` (0 right, counter-clockwise). Distances in cells from the centre.
float LandoltC(P p, float degrees) {
    float r = std::hypot(p.x, p.y);
    // Negative between radius 1.5 and 2.5, a band one stroke thick; in its middle, at radius 2, it
    // is -0.5.
    float ring = std::max(r - 2.5f, 1.5f - r);
    float a = degrees * 3.14159265f / 180.0f;
    float along = p.x * std::cos(a) + p.y * std::sin(a);
    float across = -p.x * std::sin(a) + p.y * std::cos(a);
    // The gap is a strip one cell wide that runs from the centre towards the opening only; without
    // -along it would cut the far side too. For 0 degrees, (2, 0) has gap -0.5 and ends at +0.5,
    // white, while (-2, 0) has gap 2 and stays at -0.5, ink.
    float gap = std::max(-along, std::fabs(across) - 0.5f);
    return std::max(ring, -gap);
}

// Turns a distance in pixels into grey over a ramp one pixel wide: -0.5 or less is 0, exactly on
// the edge is 128, and 0.5 or more is 255. Callers must convert from their own units first, or
// edges come out blurred or jagged.
uint8_t Shade(float distancePixels) {
    float coverage = std::clamp(0.5f - distancePixels, 0.0f, 1.0f);
    return static_cast<uint8_t>(std::lround(255.0f * (1.0f - coverage)));
}

Picture DrawC(std::string name, float degrees, int size) {
    Picture p{std::move(name), size, std::vector<uint8_t>(static_cast<size_t>(size) * size, 255)};
    const float cell = size / 5.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Samples the pixel's centre and flips y, as picture rows run downwards. At size 100 a
            // cell is 20 pixels, so the first column lies at -2.475 cells.
            P q{(x + 0.5f) / cell - 2.5f, 2.5f - (y + 0.5f) / cell};
            p.grey[static_cast<size_t>(y) * size + x] = Shade(LandoltC(q, degrees) * cell);
        }
    return p;
}

// A silhouette scaled and centred so that its larger extent spans the whole square.
Picture DrawSilhouette(std::string name, const Shape& shape, int size) {
    // About as fine as the picture, so that the extremes found lie within a pixel or two of the true ones.
    const int probe = std::clamp(size, 256, 1024);
    // The search covers -1.4 to 1.4 on both axes. A part of a shape beyond that is not measured
    // and may be cut off in the picture.
    constexpr float range = 1.4f;
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (int j = 0; j < probe; ++j)
        for (int i = 0; i < probe; ++i) {
            P q{-range + 2 * range * (i + 0.5f) / probe, -range + 2 * range * (j + 0.5f) / probe};
            if (shape(q) > 0) continue;
            minX = std::min(minX, q.x);
            maxX = std::max(maxX, q.x);
            minY = std::min(minY, q.y);
            maxY = std::max(maxY, q.y);
        }
    // The limits keep their starting values when no probe point is inside; going on would give a
    // meaningless scale. The name is still needed here, so this has to stay ahead of the move
    // below.
    if (minX > maxX) throw std::runtime_error("empty silhouette " + name);
    // One scale for both axes keeps the proportions. A shape 2.0 wide and 1.2 high gives half =
    // 1.0, fills the width and leaves 0.4 units white above and below; at size 200 a pixel is then
    // 0.01 units.
    const float half = std::max(maxX - minX, maxY - minY) / 2;
    const P centre{(minX + maxX) / 2, (minY + maxY) / 2};
    const float unitsPerPixel = 2 * half / size;
    Picture p{std::move(name), size, std::vector<uint8_t>(static_cast<size_t>(size) * size, 255)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            P q{centre.x - half + (x + 0.5f) * unitsPerPixel, centre.y + half - (y + 0.5f) * unitsPerPixel};
            // Dividing by unitsPerPixel brings the shape's distance into the pixels that Shade
            // expects.
            p.grey[static_cast<size_t>(y) * size + x] = Shade(shape(q) / unitsPerPixel);
        }
    return p;
}

// ---- Pictures for young children ----------------------------------------------------------------------

float House(P p) {
    float roof = Polygon(p, {{-0.95f, 0.05f}, {0, 0.95f}, {0.95f, 0.05f}});
    float body = Box(p, {-0.7f, -0.95f}, {0.7f, 0.12f});
    float chimney = Box(p, {0.4f, 0.3f}, {0.6f, 0.85f});
    // Reaches below the body's lower edge at -0.95, so the doorway opens through the bottom with
    // no sliver of ink left under it.
    float door = Box(p, {-0.15f, -1.0f}, {0.15f, -0.4f});
    return Cut(Union({roof, body, chimney}), door);
}

float Star(P p) {
    std::vector<P> v;
    // Ten corners 36 degrees apart, starting at the top, alternate between the tips at radius 1
    // and the notches at 0.42.
    for (int i = 0; i < 10; ++i) {
        float a = 3.14159265f / 2 + i * 3.14159265f / 5;
        float r = i % 2 ? 0.42f : 1.0f;
        v.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return Polygon(p, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]});
}

float Heart(P p) {
    return Union({Circle(p, {-0.45f, 0.35f}, 0.5f), Circle(p, {0.45f, 0.35f}, 0.5f),
                  Polygon(p, {{-0.91f, 0.15f}, {0.91f, 0.15f}, {0, -0.95f}})});
}

float Fish(P p) {
    float body = Ellipse(p, {-0.15f, 0}, 0.7f, 0.42f);
    float tail = Polygon(p, {{0.4f, 0}, {1.0f, 0.45f}, {0.9f, 0}, {1.0f, -0.45f}});
    float fin = Polygon(p, {{-0.35f, 0.3f}, {0.0f, 0.62f}, {0.15f, 0.3f}});
    return Cut(Union({body, tail, fin}), Circle(p, {-0.55f, 0.08f}, 0.08f));
}

float Umbrella(P p) {
    // The -p.y term keeps the upper half of the disc. The three circles centred on its straight
    // edge then scallop it.
    float canopy = std::max(Circle(p, {0, 0}, 1.0f), -p.y);
    for (float x : {-0.67f, 0.0f, 0.67f})
        canopy = Cut(canopy, Circle(p, {x, 0}, 0.3f));
    // Joined after the scallops are cut, because the middle one would otherwise remove part of the
    // shaft.
    float shaft = Capsule(p, {0, 0.9f}, {0, -0.8f}, 0.06f);
    // The lower half of a ring whose right side, at x = 0, meets the end of the shaft at y = -0.8.
    float hook = std::max(Ring(p, {-0.2f, -0.8f}, 0.2f, 0.06f), p.y + 0.8f);
    return Union({canopy, shaft, hook});
}

float Flower(P p) {
    const P c{0, 0.3f};
    // Larger than any distance here, so the first petal replaces it; the other running minimums
    // start the same way.
    float petals = 1e9f;
    for (int i = 0; i < 5; ++i) {
        float a = 3.14159265f / 2 + i * 2 * 3.14159265f / 5;
        petals = std::min(petals, Circle(p, {c.x + 0.42f * std::cos(a), c.y + 0.42f * std::sin(a)}, 0.3f));
    }
    // The white ring round the flower's middle is cut before the stem is joined, so the stem,
    // which starts at the centre, crosses it unbroken.
    petals = Cut(Union({petals, Circle(p, c, 0.3f)}), Ring(p, c, 0.2f, 0.035f));
    float stem = Capsule(p, c, {0, -0.95f}, 0.06f);
    float leaf = Ellipse(p, {0.25f, -0.55f}, 0.25f, 0.1f);
    return Union({petals, stem, leaf});
}

float Bird(P p) {
    float body = Ellipse(p, {-0.05f, -0.1f}, 0.6f, 0.38f);
    float head = Circle(p, {0.5f, 0.3f}, 0.25f);
    float beak = Polygon(p, {{0.7f, 0.4f}, {1.0f, 0.3f}, {0.7f, 0.22f}});
    float tail = Polygon(p, {{-0.5f, 0.0f}, {-1.0f, 0.35f}, {-0.95f, -0.15f}});
    float wing = Polygon(p, {{-0.3f, 0.05f}, {0.05f, 0.65f}, {0.2f, 0.05f}});
    float legs = Union({Capsule(p, {-0.1f, -0.4f}, {-0.15f, -0.75f}, 0.04f),
                        Capsule(p, {0.15f, -0.4f}, {0.15f, -0.75f}, 0.04f)});
    return Cut(Union({body, head, beak, tail, wing, legs}), Circle(p, {0.55f, 0.36f}, 0.06f));
}

float Car(P p) {
    float body = Box(p, {-1.0f, -0.35f}, {1.0f, 0.15f});
    float cabin = Polygon(p, {{-0.55f, 0.1f}, {-0.3f, 0.6f}, {0.35f, 0.6f}, {0.6f, 0.1f}});
    float window = Union({Polygon(p, {{-0.42f, 0.17f}, {-0.25f, 0.5f}, {-0.02f, 0.5f}, {-0.02f, 0.17f}}),
                          Polygon(p, {{0.06f, 0.17f}, {0.06f, 0.5f}, {0.3f, 0.5f}, {0.47f, 0.17f}})});
    float shell = Cut(Union({body, cabin}), window);
    float wheels = 1e9f, clearance = 1e9f;
    for (float x : {-0.55f, 0.55f}) {
        wheels = std::min(wheels, Circle(p, {x, -0.4f}, 0.28f));
        clearance = std::min(clearance, Circle(p, {x, -0.4f}, 0.34f));
    }
    // The shell loses a circle of 0.34 round each wheel of 0.28, which leaves a white gap of 0.06.
    // Joining the wheels before this cut would erase them.
    return Union({Cut(shell, clearance), wheels});
}

// ---- Fruits ---------------------------------------------------------------------------------------------

float Apple(P p) {
    float body = Cut(Union({Circle(p, {-0.3f, -0.05f}, 0.6f), Circle(p, {0.3f, -0.05f}, 0.6f)}),
                     Circle(p, {0, 0.62f}, 0.15f));
    float stem = Capsule(p, {0, 0.4f}, {0.1f, 0.95f}, 0.05f);
    float leaf = Polygon(p, {{0.12f, 0.75f}, {0.42f, 0.98f}, {0.62f, 0.85f}, {0.32f, 0.68f}});
    return Union({body, stem, leaf});
}

float Pear(P p) {
    float body = Union({Circle(p, {0, -0.4f}, 0.55f), Circle(p, {0, 0.25f}, 0.32f),
                        Polygon(p, {{-0.5f, -0.3f}, {-0.29f, 0.25f}, {0.29f, 0.25f}, {0.5f, -0.3f}})});
    float stem = Capsule(p, {0, 0.5f}, {0.1f, 0.9f}, 0.05f);
    return Union({body, stem});
}

float Cherry(P p) {
    return Union({Circle(p, {-0.45f, -0.55f}, 0.38f), Circle(p, {0.42f, -0.6f}, 0.38f),
                  Capsule(p, {-0.45f, -0.25f}, {0.1f, 0.85f}, 0.05f),
                  Capsule(p, {0.42f, -0.3f}, {0.1f, 0.85f}, 0.05f), Ellipse(p, {0.4f, 0.85f}, 0.3f, 0.1f)});
}

float Banana(P p) {
    // What is left of one disc after a slightly higher one is removed: at x = 0 the fruit runs
    // from y = -0.6 to -0.15. The next line trims the thin tips at 0.95 to either side.
    float crescent = Cut(Circle(p, {0, 0.9f}, 1.5f), Circle(p, {0, 1.3f}, 1.45f));
    crescent = std::max(crescent, std::fabs(p.x) - 0.95f);
    float stem = Capsule(p, {0.9f, 0.0f}, {1.05f, 0.2f}, 0.07f);
    return Union({crescent, stem});
}

float Grapes(P p) {
    float bunch = 1e9f;
    // Neighbours in a row are 0.5 apart and each grape is 0.47 across, so a white line of 0.03
    // keeps them separate. A larger radius would soon merge them into one blob.
    for (P c :
         {P{-0.5f, 0.35f}, P{0, 0.35f}, P{0.5f, 0.35f}, P{-0.25f, -0.08f}, P{0.25f, -0.08f}, P{0, -0.5f}})
        bunch = std::min(bunch, Circle(p, c, 0.235f));
    float stem = Capsule(p, {0, 0.55f}, {0.05f, 0.95f}, 0.05f);
    float leaf = Polygon(p, {{0.05f, 0.75f}, {0.35f, 0.95f}, {0.6f, 0.8f}, {0.3f, 0.65f}});
    return Union({bunch, stem, leaf});
}

float Strawberry(P p) {
    float body = Union({Circle(p, {-0.3f, 0.2f}, 0.45f), Circle(p, {0.3f, 0.2f}, 0.45f),
                        Polygon(p, {{-0.72f, 0.05f}, {0.72f, 0.05f}, {0.05f, -0.95f}, {-0.05f, -0.95f}})});
    for (P s : {P{-0.3f, 0.25f}, P{0.3f, 0.25f}, P{0, 0.0f}, P{-0.25f, -0.3f}, P{0.25f, -0.3f}, P{0, -0.6f}})
        body = Cut(body, Ellipse(p, s, 0.04f, 0.07f));
    float crown = Polygon(p, {{-0.55f, 0.6f},
                              {-0.3f, 0.95f},
                              {-0.1f, 0.7f},
                              {0, 1.0f},
                              {0.1f, 0.7f},
                              {0.3f, 0.95f},
                              {0.55f, 0.6f}});
    return Union({body, crown});
}

float Orange(P p) {
    float body = Cut(Circle(p, {0, -0.1f}, 0.85f), Circle(p, {0, 0.74f}, 0.06f));
    float leaf = Polygon(p, {{0.0f, 0.72f}, {0.3f, 0.98f}, {0.6f, 0.92f}, {0.3f, 0.74f}});
    return Union({body, leaf});
}

float Watermelon(P p) {
    float slice = std::max(Circle(p, {0, 0.3f}, 1.0f), p.y - 0.3f);
    // A white line inside the edge of the slice. It stops at y = 0.26, short of the flat top at
    // 0.3, so a strip of ink closes the slice above it.
    float rind = std::max(Ring(p, {0, 0.3f}, 0.82f, 0.035f), p.y - 0.26f);
    float cut = rind;
    for (P s : {P{-0.45f, -0.05f}, P{0, -0.2f}, P{0.45f, -0.05f}, P{-0.2f, -0.45f}, P{0.2f, -0.45f}})
        cut = std::min(cut, Ellipse(p, s, 0.05f, 0.09f));
    return Cut(slice, cut);
}

// Numbers the pictures by their place in the list, so new shapes belong at its end if the existing
// names are to keep their meaning.
std::vector<Picture> Silhouettes(const std::string& kind, std::initializer_list<Shape> shapes, int size) {
    std::vector<Picture> out;
    int n = 0;
    for (const Shape& s : shapes)
        out.push_back(DrawSilhouette("QH_" + kind + "_" + std::to_string(n++), s, size));
    return out;
}

float PlayIcon(P p) {
    return Polygon(p, {{-0.6f, 0.8f}, {0.8f, 0.0f}, {-0.6f, -0.8f}});
}

float PauseIcon(P p) {
    return Union({Box(p, {-0.65f, -0.8f}, {-0.2f, 0.8f}), Box(p, {0.2f, -0.8f}, {0.65f, 0.8f})});
}

float EmptySheetIcon(P p) {
    float sheet = std::fabs(Box(p, {-0.7f, -0.95f}, {0.7f, 0.95f})) - 0.06f;
    float lines = Union({Box(p, {-0.4f, 0.42f}, {0.4f, 0.52f}), Box(p, {-0.4f, 0.05f}, {0.4f, 0.15f}),
                         Box(p, {-0.4f, -0.32f}, {0.15f, -0.22f})});
    return Union({sheet, lines});
}

// Maps the fixed square from -1 to 1 onto the picture without measuring the shape, so an icon
// keeps the margins and the off-centre placing it was drawn with, unlike a silhouette.
Picture Icon(std::string name, const Shape& shape, int size) {
    Picture p{std::move(name), size, std::vector<uint8_t>(static_cast<size_t>(size) * size, 255), true};
    const float unitsPerPixel = 2.0f / size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            P q{-1 + (x + 0.5f) * unitsPerPixel, 1 - (y + 0.5f) * unitsPerPixel};
            p.grey[static_cast<size_t>(y) * size + x] = Shade(shape(q) / unitsPerPixel);
        }
    return p;
}

}  // namespace

std::vector<Picture> DrawIcons(int size) {
    return {Icon("QH_ModeAuto", PlayIcon, size), Icon("QH_ModeManual", PauseIcon, size),
            Icon("QH_NoData", EmptySheetIcon, size)};
}

const std::vector<std::string>& KindNames() {
    // The index is the kind number that DrawKind switches on, so the order here and the cases
    // there must change together. The static vector keeps the returned reference valid.
    static const std::vector<std::string> names = {"standard",     "graph",  "fruits",
                                                   "alphanumeric", "ctable", "concavetable"};
    return names;
}

std::vector<Picture> DrawKind(int kind, int size) {
    // Otherwise the cells would be unequal: at size 101 the first column would get 21 pixels and
    // the next 20.
    if (size <= 0 || size % 5 != 0) throw std::invalid_argument("picture size must be a multiple of 5");
    // at() throws std::out_of_range for a kind past the table, and a negative kind becomes a huge
    // index and throws as well, so the switch needs no default.
    const std::string name = KindNames().at(static_cast<size_t>(kind));
    auto named = [&](int n) { return "QH_" + name + "_" + std::to_string(n); };
    std::vector<Picture> out;
    switch (kind) {
        case 0:  // tumbling E: right, down, left, up, twice
        case 5:  // 凹: open at the top, right, bottom, left, twice
            // i % 4 is the number of clockwise quarter turns, so pictures 4 to 7 repeat 0 to 3
            // under their own names.
            for (int i = 0; i < 8; ++i)
                out.push_back(DrawGrid(named(i), kind == 0 ? kE : kConcave, i % 4, size));
            break;
        case 1:
            out = Silhouettes(name, {House, Star, Heart, Fish, Umbrella, Flower, Bird, Car}, size);
            break;
        case 2:
            out = Silhouettes(name, {Apple, Pear, Cherry, Banana, Grapes, Strawberry, Orange, Watermelon},
                              size);
            break;
        case 3: {
            int i = 0;
            for (const auto& letter : kLetters)
                out.push_back(DrawGrid(named(i++), letter.second, 0, size));
            break;
        }
        case 4:  // Landolt C: the gap towards each of the eight directions
            // Steps of 45 degrees run counter-clockwise, against the clockwise turns of the grid
            // symbols: picture 0 opens right, 2 up, 4 left and 6 down.
            for (int i = 0; i < 8; ++i)
                out.push_back(DrawC(named(i), i * 45.0f, size));
            break;
    }
    return out;
}

}  // namespace charts
