/*
 * Turns a level id into a full level and writes it as JSON. BuildLevel works in dependent stages:
 * place the picture, cut its outline, set pins, link chains, choose start turns, then depths and
 * colours. Chains, turns and depths draw from one generator seeded by the id, so adding, removing
 * or reordering a draw changes what follows. Rings and pins are rounded to the output grid before
 * clearances and start places are derived from them, so the measures fit the written data.
 */
#include "tools/levelgen/level.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "tools/levelgen/cutter.h"
#include "tools/levelgen/rng.h"

namespace levelgen {

namespace {

constexpr uint64_t kLevelSeed = 0x4C4556454C53ull;  // "LEVELS"
// The board frames the level by its width, so pictures are fitted to a square.
constexpr double kFitWidth = 5.0;
constexpr double kFitHeight = 5.0;
constexpr double kMinTurn = 50;  // comfortably more than 45 degrees from solved

double Round4(double v) {
    return std::round(v * 10000.0) / 10000.0;
}

Ring Rounded(Ring r) {
    for (Pt& p : r) p = {Round4(p.x), Round4(p.y)};
    return r;
}

// Twice the signed area of triangle a, b, c: positive when c lies left of the line from a to b,
// zero when the three are collinear.
double Orient(Pt a, Pt b, Pt c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// True when two edges of the ring cross properly (rounding to the output grid can fold a hair-thin
// spike over its neighbour).
bool CrossesItself(const Ring& r) {
    const size_t n = r.size();
    for (size_t a = 0; a < n; ++a)
        for (size_t b = a + 2; b < n; ++b) {
            // The first and last edges share vertex 0, so they are neighbours although their
            // indices are far apart.
            if (a == 0 && b == n - 1) continue;
            const Pt p1 = r[a], p2 = r[(a + 1) % n], p3 = r[b], p4 = r[(b + 1) % n];
            // Each edge must have the other's ends strictly on opposite sides; a mere touch gives
            // a zero product and does not count.
            if (Orient(p3, p4, p1) * Orient(p3, p4, p2) < 0 && Orient(p1, p2, p3) * Orient(p1, p2, p4) < 0)
                return true;
        }
    return false;
}

// A ring on the output grid that does not cross itself: a crossing one is resolved into simple
// rings and the largest is kept (what goes is a sliver of a few hundredths of a unit).
Ring Untangled(Ring r) {
    r = Rounded(std::move(r));
    // Rounding the resolved ring can fold it again, hence the repeated test, capped at four
    // passes. If nothing survives the cleaning, the last rounded ring is kept.
    for (int pass = 0; pass < 4 && CrossesItself(r); ++pass) {
        const Region simple = Clean(Union(Region{r}), 0.0002);
        if (simple.empty()) break;
        const auto largest = std::max_element(simple.begin(), simple.end(), [](const Ring& x, const Ring& y) {
            // Holes have negative area, so sizes are compared without the sign.
            return std::fabs(SignedArea(x)) < std::fabs(SignedArea(y));
        });
        r = Rounded(*largest);
    }
    return r;
}

// Scales about the origin first, so the offset must already be in scaled units.
Shape Placed(Shape s, double scale, Pt offset) {
    for (Layer& l : s.layers) l.region = Translate(Scale(l.region, scale), offset);
    return s;
}

/// The picture for a level: the catalogue is walked in order; later rounds mirror and recolour.
Shape PictureFor(int id) {
    const std::vector<Shape>& all = Catalogue();
    const int n = int(all.size());
    // With a catalogue of 100, id 143 is shape 43 in round 1, mirrored; id 243 is the same shape
    // in round 2, unmirrored and tinted by 40. Round 3 mirrors and tints by -60.
    const int round = id / n;
    Shape s = all[size_t(id % n)];
    if (round % 2 == 1) s = s.Mirrored();
    if (round >= 2 && s.tintable) s = s.Tinted(round == 2 ? 40 : round == 3 ? -60 : 150);
    return s;
}

bool FarFromSolved(double deg) {
    // The double fmod brings negative angles into range: -30 becomes 330, which is past 310 and so
    // too close to solved.
    const double d = std::fmod(std::fmod(deg, 360.0) + 360.0, 360.0);
    return d >= kMinTurn && d <= 360 - kMinTurn;
}

double Wrap(double deg) {
    double d = std::fmod(deg, 360.0);
    if (d < 0) d += 360;
    // Rounding can lift 359.99996 to 360, which must become 0 to stay below 360.
    return Round4(d) >= 360 ? 0 : Round4(d);
}

bool Touching(const Ring& a, const Ring& b) {
    // A shared edge of length L overlaps by about 0.03 * L, so roughly a third of a unit of
    // contact is needed; pieces meeting at a corner do not count.
    return Area(Intersect(Offset(Region{a}, 0.03), Region{b})) > 0.01;
}

// The last matching body layer wins, as DrawIllustration paints later layers over earlier ones. A
// point outside the body layers gets the plain wood tone.
Rgb ColourAt(const Shape& s, Pt p) {
    Rgb c = Hex(0xD9B98C);
    for (const Layer& l : s.layers)
        if (l.body && Contains(l.region, p)) c = Mix(l.top, l.bottom, 0.5);
    return c;
}

engine::Json PointsJson(const Ring& r) {
    engine::Json a = engine::Json::array();
    for (const Pt& p : r) a.push_back({Round4(p.x), Round4(p.y)});
    return a;
}

engine::Json TransformJson(Pt p, double z, double rot) {
    engine::Json t = engine::Json::object();
    t["Position"] = {Round4(p.x), Round4(p.y), Round4(z)};
    t["Rotation"] = {0.0, 0.0, Wrap(rot)};
    return t;
}

}  // namespace

int PieceCountFor(int id) {
    // The exponent below 1 makes the count climb faster on early levels. For id 20 the added term
    // is about 1.9, cut to 1, giving 4 pieces.
    return 3 + int(11.0 * std::pow(std::clamp(id, 0, 243) / 243.0, 0.7));
}

// Turns the point about the piece's own pin first, then passes it to the parent. Pins are solved
// positions, so this order is required: the parent's turn then carries the rider's pin and body
// together. The recursion needs chains without cycles.
Pt StartPlace(const Level& level, int piece, Pt p) {
    const Piece& pc = level.pieces[size_t(piece)];
    if (pc.dependsOn < 0) return Rotate(p, pc.pin, pc.startRotation);
    return StartPlace(level, pc.dependsOn, Rotate(p, pc.pin, pc.startRelativeRotation));
}

Level BuildLevel(int id) {
    Level level;
    level.id = id;
    Rng rng(SeedFor(kLevelSeed, uint64_t(id)));

    // Place the picture: fitted into the board's square, centred on the origin.
    Shape shape = PictureFor(id);
    const Region unitSilhouette = shape.Silhouette();
    const Bounds ub = BoundsOf(unitSilhouette);
    const double scale = std::min(kFitWidth / ub.Width(), kFitHeight / ub.Height());
    // Scaling happens about the origin, so the centre lands at centre * scale and this cancels it.
    // A 2 by 1 silhouette gets scale 2.5 and becomes 5 by 2.5.
    const Pt offset = ub.Centre() * -scale;
    level.shape = Placed(shape, scale, offset);
    level.outline = Clean(Translate(Scale(unitSilhouette, scale), offset), 0.002);
    for (Ring& r : level.outline) r = Rounded(r);

    // Cut. Some levels keep one region fixed in place (a base the rest hangs around).
    const bool hasFixed = id >= 20 && id % 5 == 2;
    const int movable = PieceCountFor(id);
    // The fixed part is requested as an extra region. The cutter has a seed of its own and takes
    // no draws from rng.
    const Cut cut =
        CutSilhouette(level.outline, movable + (hasFixed ? 1 : 0), SeedFor(kLevelSeed, uint64_t(id), 1));
    level.cleanCut = cut.clean;
    std::vector<Ring> regions = cut.pieces;
    for (Ring& r : regions) r = Untangled(r);
    // More than two regions are required so that at least two movable pieces remain. The lowest
    // centroid decides which one is fixed.
    if (hasFixed && regions.size() > 2) {
        auto lowest = std::min_element(regions.begin(), regions.end(), [](const Ring& a, const Ring& b) {
            return Centroid(Region{a}).y < Centroid(Region{b}).y;
        });
        level.fixedParts.push_back(*lowest);
        regions.erase(lowest);
    }

    for (const Ring& r : regions) {
        Piece p;
        p.polygon = r;
        double clearance = 0;
        const Pt pin = DeepestPoint(Region{r}, 0.002, &clearance);
        p.pin = {Round4(pin.x), Round4(pin.y)};
        // Measured again at the rounded pin, since that is the position written out.
        p.pinClearance = BoundaryDistance(Region{r}, p.pin);
        level.pieces.push_back(p);
    }
    const int n = int(level.pieces.size());

    // Chains on later levels: a piece rides on a neighbour and may only snap after it.
    std::vector<int> chainLevel(static_cast<size_t>(n), 0);
    // Chains start at id 40 and appear on each third level. The count rises to two from id 120,
    // and the length, parent included, to three from id 160.
    if (id >= 40 && id % 3 == 1 && n >= 4) {
        const int chains = id >= 120 ? 2 : 1;
        const int length = id >= 160 ? 3 : 2;
        std::vector<bool> used(static_cast<size_t>(n), false);
        for (int c = 0; c < chains; ++c) {
            int parent = rng.Int(0, n - 1);
            // Steps on from a random piece to the next free one; if none is free, no further chain
            // starts.
            for (int tries = 0; tries < n && used[size_t(parent)]; ++tries) parent = (parent + 1) % n;
            if (used[size_t(parent)]) break;
            used[size_t(parent)] = true;
            for (int link = 1; link < length; ++link) {
                int child = -1;
                const int startAt = rng.Int(0, n - 1);
                // Takes the first free piece touching the parent, scanning from a random start. If
                // there is none, the chain ends short. Marking pieces as used gives each at most
                // one parent and rules out cycles.
                for (int k = 0; k < n && child < 0; ++k) {
                    const int j = (startAt + k) % n;
                    if (!used[size_t(j)] &&
                        Touching(level.pieces[size_t(parent)].polygon, level.pieces[size_t(j)].polygon))
                        child = j;
                }
                if (child < 0) break;
                used[size_t(child)] = true;
                level.pieces[size_t(child)].dependsOn = parent;
                chainLevel[size_t(child)] = chainLevel[size_t(parent)] + 1;
                parent = child;
            }
        }
    }

    // Start turns, parents before the pieces riding on them.
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) order[size_t(i)] = i;
    // A rider's turn is computed from its parent's, so parents must come first. The stable sort
    // keeps index order within a chain level.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return chainLevel[size_t(a)] < chainLevel[size_t(b)]; });
    for (int i : order) {
        Piece& p = level.pieces[size_t(i)];
        if (p.dependsOn < 0) {
            p.startRotation = Wrap(rng.Uniform(kMinTurn, 360 - kMinTurn));
            continue;
        }
        const double parentTurn = level.pieces[size_t(p.dependsOn)].startRotation;
        // The sum needs checking too: a parent at 300 with a relative turn of 70 would face 10
        // degrees, almost solved, so it is drawn again. At least 160 of the 260 possible degrees
        // pass, so the loop ends quickly.
        do {
            p.startRelativeRotation = Wrap(rng.Uniform(kMinTurn, 360 - kMinTurn));
        } while (!FarFromSolved(parentTurn + p.startRelativeRotation));
        p.startRotation = Wrap(parentTurn + p.startRelativeRotation);
    }
    // Needs the turns of the whole chain, so it runs after the loop above. A free piece's pin maps
    // to itself.
    for (int i = 0; i < n; ++i)
        level.pieces[size_t(i)].startPosition = StartPlace(level, i, level.pieces[size_t(i)].pin);

    // Depth: shuffled, then riders in front of what they ride on.
    std::vector<int> stack = order;
    for (int i = n - 1; i > 0; --i) std::swap(stack[size_t(i)], stack[size_t(rng.Int(0, i))]);
    // Stability preserves the shuffle within a chain level, while riders move in front of the
    // pieces with a lower level.
    std::stable_sort(stack.begin(), stack.end(),
                     [&](int a, int b) { return chainLevel[size_t(a)] < chainLevel[size_t(b)]; });
    for (int d = 0; d < n; ++d) {
        Piece& p = level.pieces[size_t(stack[size_t(d)])];
        p.depth = d;
        // Smaller z is nearer the camera: depth 3 gives -0.06, while fixed parts are written at
        // 0.02, behind the pieces.
        p.z = -0.02 * d;
    }

    // Flat colours: each piece takes the picture's colour under its pin, alternating lighter and
    // darker so neighbours stay apart.
    level.pieceColors.push_back(
        level.fixedParts.empty()
            ? Hex(0xD9B98C)
            : Shade(ColourAt(level.shape, DeepestPoint(Region{level.fixedParts[0]}, 0.01)), -0.1));
    for (int i = 0; i < n; ++i) {
        const Piece& p = level.pieces[size_t(i)];
        level.pieceColors.push_back(Shade(ColourAt(level.shape, p.pin), i % 2 ? 0.14 : -0.06));
    }

    const Bounds b = BoundsOf(level.outline);
    // A 5-unit picture gives 5.4, a margin of 0.2 on each side for the shadow and outline.
    level.finalSpriteSize = Round4(std::max(b.Width(), b.Height()) * 1.08);
    level.finalSpriteOffset = {Round4(b.Centre().x), Round4(b.Centre().y)};
    level.finalSpriteRotation = 0;
    return level;
}

engine::Json LevelToJson(const Level& level) {
    using engine::Json;
    Json j = Json::object();
    j["Format"] = 1;
    j["LevelName"] = std::to_string(level.id);
    j["Shape"] = level.shape.name;
    const Bounds b = BoundsOf(level.outline);
    j["Bounds"] = {Round4(b.minX), Round4(b.minY), Round4(b.maxX), Round4(b.maxY)};
    j["Thickness"] = level.thickness;
    Json outline = Json::array();
    for (const Ring& r : level.outline) outline.push_back(PointsJson(r));
    j["Outline"] = outline;
    Json pieces = Json::array();
    for (size_t i = 0; i < level.pieces.size(); ++i) {
        const Piece& p = level.pieces[i];
        Json pj = Json::object();
        pj["Id"] = int(i);
        pj["Polygon"] = PointsJson(p.polygon);
        pj["Pin"] = {p.pin.x, p.pin.y};
        pj["PinClearance"] = Round4(p.pinClearance);
        pj["Depth"] = p.depth;
        pj["Z"] = Round4(p.z);
        // The piece's origin is its pin, so solved means the pin in place with no turn. Both
        // transforms share the same z.
        pj["CorrectTransform"] = TransformJson(p.pin, p.z, 0);
        pj["StartTransform"] = TransformJson(p.startPosition, p.z, p.startRotation);
        pj["DependentPiece"] = p.dependsOn;
        // The key is left out for free pieces, so readers should check DependentPiece first.
        if (p.dependsOn >= 0) pj["StartRelativeRotation"] = Wrap(p.startRelativeRotation);
        pieces.push_back(pj);
    }
    j["Pieces"] = pieces;
    Json fixed = Json::array();
    for (const Ring& r : level.fixedParts) fixed.push_back(Json{{"Polygon", PointsJson(r)}, {"Z", 0.02}});
    j["FixedParts"] = fixed;
    Json colours = Json::array();
    for (const Rgb& c : level.pieceColors) colours.push_back(ToJson(c));
    j["PieceColors"] = colours;
    j["FinalSpriteSize"] = level.finalSpriteSize;
    j["FinalSpriteOffset"] = {level.finalSpriteOffset.x, level.finalSpriteOffset.y};
    j["FinalSpriteRotation"] = level.finalSpriteRotation;
    return j;
}

}  // namespace levelgen
