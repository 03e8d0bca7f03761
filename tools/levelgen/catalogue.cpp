// The drawings. Each function paints one subject in the unit box (about -1..1, y up): body
// layers first (they form the silhouette), then details. Shapes stay in one connected piece so
// that the cutter never has to deal with islands.

#include <cmath>
#include <functional>

#include "tools/levelgen/shapes.h"

namespace levelgen {

namespace {

// Shared colours.
constexpr Rgb kLeaf = Hex(0x5DBB4A);
constexpr Rgb kLeafDark = Hex(0x3F9A3A);
// Also used for trunks, the mast and the umbrella's handle, so a new value here recolours those
// along with the fruit stems.
constexpr Rgb kStem = Hex(0x8A5A33);
constexpr Rgb kWhite = Hex(0xFFFFFF);
constexpr Rgb kInk = Hex(0x2B2233);
// Mostly transparent white, so one constant works as a highlight on any body colour: a channel at
// 0 rises to about 97 and one at 255 stays put.
constexpr Rgb kGlint = Hex(0xFFFFFF, 0.38);
constexpr Rgb kWindow = Hex(0x9BE0FF);
constexpr Rgb kTyre = Hex(0x3A3540);

// The outline is mirrored about x = 0. It dips to 0.5 between shoulders at 0.68, and the stem
// starts in that dip.
Shape Apple() {
    Shape s{"apple"};
    s.Body(Blob({{0, 0.5},
                 {0.45, 0.68},
                 {0.82, 0.35},
                 {0.8, -0.3},
                 {0.45, -0.78},
                 {0, -0.68},
                 {-0.45, -0.78},
                 {-0.8, -0.3},
                 {-0.82, 0.35},
                 {-0.45, 0.68}}),
           Hex(0xF2413D));
    s.BodyLine({{0, 0.5}, {0.05, 0.75}, {0.12, 0.92}}, 0.12, kStem);
    // The leaf's inner tip lands near (0.06, 0.66), from 0.3 - 0.27 * cos 25 and 0.77 - 0.27 * sin
    // 25. That is on the stem, which ties the leaf to the fruit.
    s.Body(Ellipse(0.3, 0.77, 0.27, 0.12, 25), kLeaf);
    s.Line({{0.08, 0.7}, {0.5, 0.85}}, 0.03, kLeafDark);
    s.Paint(Ellipse(-0.42, 0.22, 0.16, 0.26, -25), kGlint);
    return s;
}

// Mirrored about x = 0, with the waist at y 0.12 where the half width is 0.36 against 0.7 further
// down. A change to one side needs the same change on the other.
Shape Pear() {
    Shape s{"pear"};
    s.Body(Blob({{0, 0.62},
                 {0.28, 0.5},
                 {0.36, 0.12},
                 {0.7, -0.3},
                 {0.62, -0.75},
                 {0, -0.9},
                 {-0.62, -0.75},
                 {-0.7, -0.3},
                 {-0.36, 0.12},
                 {-0.28, 0.5}}),
           Hex(0xB9D83F));
    // Starts at 0.55, a little below the body's top point at 0.62, so stem and fruit overlap.
    s.BodyLine({{0, 0.55}, {-0.04, 0.8}, {0.06, 0.98}}, 0.1, kStem);
    s.Body(Ellipse(-0.28, 0.82, 0.24, 0.1, -30), kLeaf);
    s.Paint(Ellipse(-0.32, -0.35, 0.14, 0.28, -15), kGlint);
    s.Paint(Circle(0.3, -0.5, 0.04), Hex(0x8CA62C));
    s.Paint(Circle(0.45, -0.2, 0.03), Hex(0x8CA62C));
    return s;
}

// The two cherries do not touch: their centres are about 0.906 apart and the radii add up to 0.84.
// The stems join them, each starting inside its own cherry and both ending at (0.05, 0.78), so
// they have to be body lines and keep that common end.
Shape Cherries() {
    Shape s{"cherries"};
    s.BodyLine({{-0.42, -0.2}, {-0.3, 0.3}, {0.05, 0.78}}, 0.1, Hex(0x6FA33A));
    s.BodyLine({{0.42, -0.3}, {0.3, 0.3}, {0.05, 0.78}}, 0.1, Hex(0x6FA33A));
    s.Body(Circle(-0.45, -0.45, 0.42), Hex(0xD81B3C));
    s.Body(Circle(0.45, -0.55, 0.42), Hex(0xE2254A));
    s.Body(Ellipse(0.38, 0.82, 0.34, 0.15, 15), kLeaf);
    s.Paint(Ellipse(-0.6, -0.3, 0.09, 0.15, -30), kGlint);
    s.Paint(Ellipse(0.3, -0.4, 0.09, 0.15, -30), kGlint);
    return s;
}

// The leafy top is a six-pointed star centred at y 0.62, so its lower points lie over the fruit
// while the short stalk rises from its middle.
Shape Strawberry() {
    Shape s{"strawberry"};
    s.Body(Blob({{0, 0.55},
                 {0.55, 0.62},
                 {0.82, 0.3},
                 {0.6, -0.3},
                 {0.15, -0.88},
                 {-0.15, -0.88},
                 {-0.6, -0.3},
                 {-0.82, 0.3},
                 {-0.55, 0.62}}),
           Hex(0xF03A47));
    s.Body(Star(0, 0.62, 0.5, 0.2, 6), Hex(0x4FB548));
    s.BodyLine({{0, 0.7}, {0.04, 0.95}}, 0.1, Hex(0x4FB548));
    // Seeds in rows of 5, 5 and 4, with the middle row shifted by 0.12, about half a step. For i =
    // 7 the column is 2 and the row 1, which gives x = -0.5 + 0.5 + 0.12 = 0.12 and y = 0.25 -
    // 0.32 = -0.07.
    for (int i = 0; i < 14; ++i) {
        const double x = -0.5 + (i % 5) * 0.25 + (i / 5 % 2) * 0.12, y = 0.25 - (i / 5) * 0.32;
        s.Paint(Ellipse(x, y, 0.035, 0.055), Hex(0xFFE27A));
    }
    s.Paint(Ellipse(-0.45, 0.2, 0.1, 0.18, -30), kGlint);
    return s;
}

// There is no stem. The leaf is joined by lying across the top edge: its centre at 0.75 is just
// above the body's top point at 0.7, and its half height of 0.12 reaches down into the fruit.
Shape Lemon() {
    Shape s{"lemon"};
    s.Body(Blob({{-0.95, 0.05},
                 {-0.6, 0.55},
                 {0, 0.7},
                 {0.6, 0.55},
                 {0.95, 0.05},
                 {0.6, -0.5},
                 {0, -0.65},
                 {-0.6, -0.5}}),
           Hex(0xFFD93B));
    s.Body(Ellipse(0.25, 0.75, 0.3, 0.12, 20), kLeaf);
    s.Paint(Ellipse(-0.35, 0.25, 0.3, 0.1, 10), kGlint);
    return s;
}

// Three lower half discs share the centre (0, 0.35). Their radii of 1.0, 0.86 and 0.8 leave a rind
// 0.14 wide and a pale band 0.06 wide, so the centre must be changed in all three together.
Shape Watermelon() {
    Shape s{"watermelon"};
    s.Body(Arc(0, 0.35, 0, 1.0, 180, 360), Hex(0x3BAA4B));
    s.Paint(Arc(0, 0.35, 0, 0.86, 180, 360), Hex(0xF2F5D0));
    s.PaintGradient(Arc(0, 0.35, 0, 0.8, 180, 360), Hex(0xFF5A6A), Hex(0xF23A52));
    // Seeds fan out from 200 to 338 degrees on two alternating radii. Their long half axis is the
    // vertical one, so turning by a - 270 points each seed at the centre; at 270 degrees, straight
    // down, it needs no turn. The outermost reach is 0.6 + 0.07, well inside the 0.8 of the flesh.
    for (int i = 0; i < 7; ++i) {
        const double a = 200 + i * 23.0, r = i % 2 ? 0.45 : 0.6;
        s.Paint(Ellipse(r * std::cos(a * 3.14159 / 180), 0.35 + r * std::sin(a * 3.14159 / 180), 0.04, 0.07,
                        a - 270),
                kInk);
    }
    return s;
}

// The bunch holds together because berries of radius 0.25 overlap: neighbours in the top row are
// 0.45 apart, less than the 0.5 of two radii. Moving one berry can break that.
Shape Grapes() {
    Shape s{"grapes"};
    // The drawings just set this flag; nothing in the catalogue reads it.
    s.tintable = true;
    const Pt berries[] = {{-0.45, 0.3},  {0, 0.35},     {0.45, 0.3}, {-0.22, -0.05}, {0.22, -0.05},
                          {-0.5, -0.05}, {0.5, -0.05},  {0, -0.4},   {-0.3, -0.4},   {0.3, -0.4},
                          {0, -0.75},    {-0.15, -0.7}, {0.15, -0.7}};
    s.BodyLine({{0, 0.4}, {0.05, 0.7}, {0.15, 0.9}}, 0.1, kStem);
    s.Body(Ellipse(-0.3, 0.72, 0.32, 0.17, -20), kLeaf);
    for (const Pt& b : berries) s.Body(Circle(b.x, b.y, 0.25), Hex(0x8E4FD1));
    // A second loop, so that no berry is laid over a neighbour's highlight. Each highlight reaches
    // about 0.11 + 0.06 = 0.17 from its berry's centre and so stays inside it.
    for (const Pt& b : berries) s.Paint(Circle(b.x - 0.08, b.y + 0.08, 0.06), kGlint);
    return s;
}

// The fruit spans y -1.0 to 0.3, and the crosshatch lines below run over exactly that height. The
// middle leaf reaches down to 0.13, so the crown is rooted inside the fruit.
Shape Pineapple() {
    Shape s{"pineapple"};
    s.Body(Ellipse(0, -0.35, 0.55, 0.65), Hex(0xF5B335));
    // Five leaves fan from -40 to 40 degrees off the vertical. A leaf to the right must lean
    // clockwise, hence the minus on the tilt: the first, at -40, sits near x -0.29 and is turned
    // by +32.
    for (int i = 0; i < 5; ++i) {
        const double a = -40 + i * 20.0;
        s.Body(Ellipse(0.45 * std::sin(a * 3.14159 / 180), 0.45 + 0.1 * std::cos(a * 3.14159 / 180), 0.1,
                       0.42, -a * 0.8),
               i % 2 ? kLeafDark : kLeaf);
    }
    // Seven lines lean each way, 0.3 apart; the two sets cross to form the diamonds.
    for (int i = -3; i <= 3; ++i) {
        s.Line({{-0.6 + i * 0.3, -1.0}, {0.6 + i * 0.3, 0.3}}, 0.035, Hex(0xC9822A));
        s.Line({{0.6 + i * 0.3, -1.0}, {-0.6 + i * 0.3, 0.3}}, 0.035, Hex(0xC9822A));
    }
    return s;
}

// The two points at y -0.95 are 0.08 apart, which gives a blunt tip. The side leaves lean outwards
// by 20 degrees, so their feet come in to about x 0.07 either side at y 0.32, just under the
// root's top at 0.35. Raising the leaves by 0.05 would lift them clear of those points.
Shape Carrot() {
    Shape s{"carrot"};
    s.Body(Blob({{-0.35, 0.35}, {0.35, 0.35}, {0.25, -0.2}, {0.04, -0.95}, {-0.04, -0.95}, {-0.25, -0.2}}),
           Hex(0xFF8A2B));
    s.Body(Ellipse(-0.18, 0.62, 0.1, 0.32, 20), kLeaf);
    s.Body(Ellipse(0.18, 0.62, 0.1, 0.32, -20), kLeaf);
    s.Body(Ellipse(0, 0.7, 0.1, 0.36), kLeafDark);
    // Short marks at y 0.1, -0.15, -0.4 and -0.65, each starting 0.02 further right because the
    // root narrows on the way down.
    for (int i = 0; i < 4; ++i)
        s.Line({{-0.22 + i * 0.02, 0.1 - i * 0.25}, {-0.05 + i * 0.03, 0.08 - i * 0.25}}, 0.03,
               Hex(0xD9661A));
    return s;
}

// The stalk runs up to 0.1, past the cap's lower edge at about -0.1, and the cap is laid over it.
// The overlap joins the two, and the face sits on the stalk.
Shape Mushroom() {
    Shape s{"mushroom"};
    s.Body(RoundRect(-0.3, -0.9, 0.3, 0.1, 0.15), Hex(0xF7E8CF));
    s.Body(Blob({{-0.95, -0.05}, {-0.7, 0.5}, {0, 0.82}, {0.7, 0.5}, {0.95, -0.05}, {0, -0.1}}),
           Hex(0xE8383D));
    s.Paint(Circle(-0.4, 0.3, 0.13), kWhite);
    s.Paint(Circle(0.15, 0.52, 0.1), kWhite);
    s.Paint(Circle(0.55, 0.15, 0.12), kWhite);
    s.Paint(Circle(-0.05, 0.15, 0.07), kWhite);
    s.Face(0, -0.45, 0.12, 0.07, false);
    return s;
}

// Each tier's base lies 0.3 below the tip of the tier beneath it, for example -0.25 against 0.05,
// so the tiers stay joined. The trunk ends 0.1 above the lowest base.
Shape PineTree() {
    Shape s{"pine tree"};
    s.Body(RoundRect(-0.14, -0.98, 0.14, -0.6, 0.04), kStem);
    s.Body(Poly({{-0.8, -0.7}, {0.8, -0.7}, {0, 0.05}}), Hex(0x2E9E5B));
    s.Body(Poly({{-0.62, -0.25}, {0.62, -0.25}, {0, 0.5}}), Hex(0x38AD62));
    s.Body(Poly({{-0.45, 0.2}, {0.45, 0.2}, {0, 0.92}}), Hex(0x44BD6B));
    s.Paint(Circle(-0.25, -0.5, 0.06), Hex(0xFF5252));
    s.Paint(Circle(0.3, -0.1, 0.06), Hex(0xFFD23F));
    s.Paint(Circle(-0.1, 0.35, 0.06), Hex(0x4FC3F7));
    // Centred on the tip at 0.92 with radius 0.16, it reaches 1.08. As a painted detail it does
    // not raise the silhouette.
    s.Paint(Star(0, 0.92, 0.16, 0.07, 5), Hex(0xFFD23F));
    return s;
}

// The trunk's upper corners are about 0.51 from the centre of the main crown circle, inside its
// radius of 0.55. The other three circles overlap that one, so the whole tree hangs together.
Shape RoundTree() {
    Shape s{"tree"};
    s.Body(Poly({{-0.18, -0.95}, {0.18, -0.95}, {0.12, -0.2}, {-0.12, -0.2}}), kStem);
    s.Body(Circle(0, 0.3, 0.55), Hex(0x4CB050));
    s.Body(Circle(-0.45, 0.05, 0.38), Hex(0x45A84A));
    s.Body(Circle(0.45, 0.05, 0.38), Hex(0x45A84A));
    s.Body(Circle(0, 0.65, 0.35), Hex(0x56BA57));
    s.Paint(Circle(-0.3, 0.35, 0.08), Hex(0xFF5A4F));
    s.Paint(Circle(0.3, 0.2, 0.08), Hex(0xFF5A4F));
    s.Paint(Circle(0.05, 0.68, 0.08), Hex(0xFF5A4F));
    s.Paint(Circle(-0.55, -0.05, 0.08), Hex(0xFF5A4F));
    return s;
}

// Each arm is an upright bar plus a level bar that meet at the elbow. The level bars run 0.15 into
// the trunk, whose sides are at x 0.25 either way, and the trunk stands 0.05 deep in the pot.
Shape Cactus() {
    Shape s{"cactus"};
    s.Body(Poly({{-0.5, -0.98}, {0.5, -0.98}, {0.6, -0.55}, {-0.6, -0.55}}), Hex(0xE07B4F));
    s.Body(RoundRect(-0.25, -0.6, 0.25, 0.9, 0.25), Hex(0x56B86A));
    s.Body(RoundRect(-0.7, -0.1, -0.45, 0.5, 0.12), Hex(0x56B86A));
    s.Body(RoundRect(-0.7, -0.1, -0.1, 0.12, 0.11), Hex(0x56B86A));
    s.Body(RoundRect(0.45, 0.05, 0.7, 0.65, 0.12), Hex(0x56B86A));
    s.Body(RoundRect(0.1, 0.05, 0.7, 0.27, 0.11), Hex(0x56B86A));
    s.Paint(Circle(0, 0.85, 0.1), Hex(0xFF6FA5));
    // The pot's rim is painted last, over the line where trunk and pot meet.
    s.Paint(RoundRect(-0.62, -0.65, 0.62, -0.55, 0.03), Hex(0xC4613A));
    s.Line({{0, -0.5}, {0, 0.75}}, 0.03, Hex(0x3F9A55));
    return s;
}

// The stem begins at y 0.3, inside the centre disc, which reaches down to 0.15. The leaves are
// laid on the stem.
Shape Flower() {
    Shape s{"flower"};
    s.tintable = true;
    s.BodyLine({{0, 0.3}, {0.05, -0.3}, {0, -0.98}}, 0.12, kLeafDark);
    s.Body(Ellipse(-0.22, -0.55, 0.28, 0.12, 30), kLeaf);
    s.Body(Ellipse(0.32, -0.35, 0.28, 0.12, -30), kLeaf);
    // Petals sit 0.38 from the centre and are turned by their own angle, so the long axis points
    // outwards. For i = 1 the petal is at (0.19, 0.73), turned by 60 degrees. Its inner end is
    // 0.08 from the centre, which the disc of radius 0.25 then covers.
    for (int i = 0; i < 6; ++i) {
        const double a = i * 60.0 * 3.14159 / 180;
        s.Body(Ellipse(0.38 * std::cos(a), 0.4 + 0.38 * std::sin(a), 0.3, 0.22, i * 60.0), Hex(0xFF6FA5));
    }
    s.Body(Circle(0, 0.4, 0.25), Hex(0xFFC93C));
    s.Face(0, 0.43, 0.09, 0.05, true);
    return s;
}

// The bloom's upper edge alternates between 0.85 and 0.55, which makes its three tips. The stem
// starts at y 0, above the bloom's lowest point at -0.1, and both leaves begin at x 0.05, within
// the stem's half width of 0.06.
Shape Tulip() {
    Shape s{"tulip"};
    s.tintable = true;
    s.BodyLine({{0, 0}, {0, -0.98}}, 0.12, kLeafDark);
    s.Body(Blob({{-0.05, -0.95}, {-0.55, -0.4}, {-0.5, 0.0}, {-0.2, -0.6}}), kLeaf);
    s.Body(Blob({{0.05, -0.95}, {0.5, -0.5}, {0.55, -0.1}, {0.2, -0.6}}), kLeaf);
    s.Body(Blob({{-0.5, 0.85},
                 {-0.25, 0.55},
                 {0, 0.85},
                 {0.25, 0.55},
                 {0.5, 0.85},
                 {0.45, 0.2},
                 {0, -0.1},
                 {-0.45, 0.2}}),
           Hex(0xF2415A));
    s.Paint(Blob({{0, 0.82}, {0.16, 0.4}, {0, -0.05}, {-0.16, 0.4}}), Hex(0xFF7088));
    return s;
}

Shape House() {
    Shape s{"house"};
    s.tintable = true;
    s.Body(RoundRect(-0.7, -0.9, 0.7, 0.15, 0.03), Hex(0xFFD58A));
    s.Body(RoundRect(0.35, 0.3, 0.55, 0.85, 0.02), Hex(0xB55A3C));
    s.Body(Poly({{-0.95, 0.1}, {0.95, 0.1}, {0, 0.9}}), Hex(0xE0533D));
    s.Paint(RoundRect(-0.18, -0.9, 0.18, -0.3, 0.08), Hex(0x9A5A32));
    s.Paint(Circle(0.1, -0.6, 0.03), Hex(0xFFD23F));
    s.Paint(RoundRect(-0.58, -0.45, -0.3, -0.15, 0.03), kWindow);
    s.Paint(RoundRect(0.3, -0.45, 0.58, -0.15, 0.03), kWindow);
    s.Paint(Circle(0, 0.42, 0.13), kWindow);
    // Covers the seam: the walls end at 0.15 and the roof starts at 0.1.
    s.Paint(RoundRect(-0.7, 0.05, 0.7, 0.15, 0.0), Hex(0xB8452F));
    return s;
}

// The tower roofs start 0.05 below the tower tops, overhang them by about 0.08 on each side and
// have their tips at x 0.725, the middle of a tower that runs from 0.55 to 0.9.
Shape Castle() {
    Shape s{"castle"};
    const Rgb stone = Hex(0xB9B2C9);
    s.Body(RoundRect(-0.55, -0.9, 0.55, 0.25, 0.02), stone);
    // Four battlements 0.15 wide at steps of 0.3, so the gaps match them in width. Each goes 0.05
    // down into the wall to stay joined to it.
    for (int i = 0; i < 4; ++i) s.Body(RoundRect(-0.55 + i * 0.3, 0.2, -0.4 + i * 0.3, 0.38, 0.02), stone);
    s.Body(RoundRect(-0.9, -0.9, -0.55, 0.5, 0.02), Hex(0xA9A1BD));
    s.Body(RoundRect(0.55, -0.9, 0.9, 0.5, 0.02), Hex(0xA9A1BD));
    s.Body(Poly({{-0.98, 0.45}, {-0.47, 0.45}, {-0.725, 0.95}}), Hex(0x5B7BE0));
    s.Body(Poly({{0.47, 0.45}, {0.98, 0.45}, {0.725, 0.95}}), Hex(0x5B7BE0));
    s.Paint(Blob({{-0.22, -0.9}, {0.22, -0.9}, {0.22, -0.35}, {0, -0.18}, {-0.22, -0.35}}), Hex(0x7A4B2E));
    s.Paint(RoundRect(-0.8, -0.1, -0.65, 0.15, 0.06), Hex(0x5A4A70));
    s.Paint(RoundRect(0.65, -0.1, 0.8, 0.15, 0.06), Hex(0x5A4A70));
    s.Paint(RoundRect(-0.3, 0.0, -0.15, 0.15, 0.02), Hex(0x5A4A70));
    s.Paint(RoundRect(0.15, 0.0, 0.3, 0.15, 0.02), Hex(0x5A4A70));
    return s;
}

// From the tower up to the cap, each part starts 0.02 to 0.03 below the top of the one beneath,
// which keeps the stack in one piece. The rock is laid over the tower's foot.
Shape Lighthouse() {
    Shape s{"lighthouse"};
    s.Body(Poly({{-0.45, -0.95}, {0.45, -0.95}, {0.28, 0.35}, {-0.28, 0.35}}), Hex(0xFFFFFF));
    s.Body(RoundRect(-0.4, 0.32, 0.4, 0.42, 0.02), Hex(0x4A4A5A));
    s.Body(RoundRect(-0.24, 0.4, 0.24, 0.7, 0.02), Hex(0xFFE27A));
    s.Body(Poly({{-0.32, 0.68}, {0.32, 0.68}, {0, 0.98}}), Hex(0xE8383D));
    s.Body(RoundRect(-0.85, -0.98, 0.85, -0.82, 0.06), Hex(0x8C7A6B));
    // The stripe corners follow the tower's taper. At y -0.7 the half width is 0.45 - 0.17 * 0.25
    // / 1.3, about 0.417, and the stripe uses 0.42. A new tower shape needs new corners here.
    s.Paint(Poly({{-0.42, -0.7}, {0.42, -0.7}, {0.38, -0.45}, {-0.38, -0.45}}), Hex(0xE8383D));
    s.Paint(Poly({{-0.35, -0.2}, {0.35, -0.2}, {0.31, 0.05}, {-0.31, 0.05}}), Hex(0xE8383D));
    s.Paint(RoundRect(-0.1, -0.95, 0.1, -0.72, 0.05), Hex(0x4A4A5A));
    return s;
}

// The cabin starts at 0.1, below the body's top at 0.15, and the wheels reach up to -0.13, well
// above its underside at -0.35. The hubs repeat the wheel centres, so both must move together.
Shape Car() {
    Shape s{"car"};
    s.tintable = true;
    s.Body(RoundRect(-0.95, -0.35, 0.95, 0.15, 0.15), Hex(0x3C8DF0));
    s.Body(Blob({{-0.55, 0.1}, {-0.35, 0.55}, {0.3, 0.55}, {0.6, 0.1}}), Hex(0x3C8DF0));
    s.Body(Circle(-0.55, -0.38, 0.25), kTyre);
    s.Body(Circle(0.55, -0.38, 0.25), kTyre);
    s.Paint(Circle(-0.55, -0.38, 0.11), Hex(0xD9D9E0));
    s.Paint(Circle(0.55, -0.38, 0.11), Hex(0xD9D9E0));
    s.Paint(Blob({{-0.42, 0.12}, {-0.28, 0.45}, {-0.05, 0.45}, {-0.05, 0.12}}, 6), kWindow);
    s.Paint(Blob({{0.05, 0.12}, {0.05, 0.45}, {0.25, 0.45}, {0.45, 0.12}}, 6), kWindow);
    s.Paint(Ellipse(0.88, -0.05, 0.06, 0.08), Hex(0xFFE27A));
    return s;
}

Shape Bus() {
    Shape s{"bus"};
    s.tintable = true;
    s.Body(RoundRect(-0.95, -0.45, 0.95, 0.6, 0.14), Hex(0xFFC22E));
    s.Body(Circle(-0.55, -0.48, 0.22), kTyre);
    s.Body(Circle(0.55, -0.48, 0.22), kTyre);
    // Windows 0.28 wide at steps of 0.38 leave posts of 0.1. The last one ends at 0.6, clear of
    // the rounded front.
    for (int i = 0; i < 4; ++i)
        s.Paint(RoundRect(-0.82 + i * 0.38, 0.12, -0.54 + i * 0.38, 0.45, 0.05), kWindow);
    s.Paint(RoundRect(-0.95, -0.18, 0.95, -0.08, 0), Hex(0xE8383D));
    s.Paint(Circle(-0.55, -0.48, 0.09), Hex(0xD9D9E0));
    s.Paint(Circle(0.55, -0.48, 0.09), Hex(0xD9D9E0));
    return s;
}

// The sails end 0.1 above the hull and are held by the mast: their inner edges at x 0.03 lie
// within its half width of 0.05. The mast itself stands 0.05 deep in the hull. Without the mast
// the sails would be islands.
Shape Sailboat() {
    Shape s{"sailboat"};
    s.tintable = true;
    s.Body(Poly({{-0.95, -0.45}, {0.95, -0.45}, {0.6, -0.9}, {-0.6, -0.9}}), Hex(0xD9643A));
    s.Body(RoundRect(-0.05, -0.5, 0.05, 0.95, 0.02), kStem);
    s.Body(Poly({{0.03, -0.35}, {0.03, 0.9}, {0.8, -0.35}}), Hex(0xFFFFFF));
    s.Body(Poly({{-0.03, -0.35}, {-0.03, 0.7}, {-0.65, -0.35}}), Hex(0xFFE9B0));
    s.Paint(RoundRect(-0.95, -0.6, 0.95, -0.52, 0), Hex(0xFFFFFF));
    s.Paint(Poly({{0.05, 0.8}, {0.05, 0.98}, {0.3, 0.89}}), Hex(0xE8383D));
    return s;
}

// The fins' inner edges at x 0.3 lie inside the hull, which is 0.32 wide on each side at its lower
// end. The flame has its own body layer and so belongs to the silhouette.
Shape Rocket() {
    Shape s{"rocket"};
    s.tintable = true;
    s.Body(Blob({{0, 0.98}, {0.3, 0.55}, {0.32, -0.4}, {-0.32, -0.4}, {-0.3, 0.55}}), Hex(0xF1F1F6));
    s.Body(Poly({{-0.3, -0.1}, {-0.65, -0.6}, {-0.3, -0.45}}), Hex(0xE8383D));
    s.Body(Poly({{0.3, -0.1}, {0.65, -0.6}, {0.3, -0.45}}), Hex(0xE8383D));
    s.Body(Blob({{-0.2, -0.42}, {0.2, -0.42}, {0.1, -0.75}, {0, -0.98}, {-0.1, -0.75}}), Hex(0xFFB02E));
    s.Paint(Blob({{-0.1, -0.45}, {0.1, -0.45}, {0, -0.8}}), Hex(0xFFE27A));
    s.Paint(Circle(0, 0.3, 0.16), Hex(0x5B7BE0));
    s.Paint(Circle(0, 0.3, 0.11), kWindow);
    s.Paint(Blob({{-0.18, 0.78}, {0, 0.98}, {0.18, 0.78}}), Hex(0xE8383D));
    return s;
}

// Both wings and the tail fin have their roots inside the fuselage, so they join it however far
// they reach.
Shape Airplane() {
    Shape s{"airplane"};
    s.Body(Blob({{-0.95, 0.05}, {-0.8, 0.2}, {0.7, 0.18}, {0.97, 0.02}, {0.7, -0.15}, {-0.8, -0.12}}),
           Hex(0xF4F4FA));
    s.Body(Poly({{-0.15, 0.05}, {0.25, 0.05}, {-0.25, 0.8}, {-0.4, 0.8}}), Hex(0x4C8CF5));
    s.Body(Poly({{-0.15, -0.05}, {0.25, -0.05}, {-0.25, -0.75}, {-0.4, -0.75}}), Hex(0x3C78E0));
    s.Body(Poly({{-0.95, 0.05}, {-0.7, 0.1}, {-0.85, 0.5}, {-0.98, 0.5}}), Hex(0x4C8CF5));
    // Five windows from x -0.5 to 0.38. They are painted after the wings, so the ones at -0.06 and
    // 0.16 show on top of the upper wing's root.
    for (int i = 0; i < 5; ++i) s.Paint(Circle(-0.5 + i * 0.22, 0.06, 0.045), Hex(0x5B7BE0));
    s.Paint(Ellipse(0.8, 0.07, 0.08, 0.05), kWindow);
    return s;
}

// The envelope ends near y -0.42 and the basket starts at -0.62. The pale panel from -0.36 to
// -0.66 bridges that gap as a body layer; the two ropes are details and could not hold the basket
// on.
Shape Balloon() {
    Shape s{"balloon"};
    s.tintable = true;
    s.Body(Blob({{0, 0.98},
                 {0.62, 0.75},
                 {0.72, 0.25},
                 {0.4, -0.25},
                 {0.15, -0.42},
                 {-0.15, -0.42},
                 {-0.4, -0.25},
                 {-0.72, 0.25},
                 {-0.62, 0.75}}),
           Hex(0xFF5A5F));
    s.Body(Poly({{-0.2, -0.36}, {0.2, -0.36}, {0.2, -0.66}, {-0.2, -0.66}}), Hex(0xE8C99A));
    s.Line({{-0.15, -0.4}, {-0.17, -0.65}}, 0.04, kStem);
    s.Line({{0.15, -0.4}, {0.17, -0.65}}, 0.04, kStem);
    s.Body(RoundRect(-0.25, -0.95, 0.25, -0.62, 0.05), Hex(0xC98A4B));
    s.Paint(Blob({{0, 0.98}, {0.22, 0.5}, {0.12, -0.42}, {-0.12, -0.42}, {-0.22, 0.5}}), Hex(0xFFD93B));
    s.Paint(Blob({{-0.62, 0.75}, {-0.5, 0.3}, {-0.3, -0.3}, {-0.55, -0.05}, {-0.72, 0.3}}), Hex(0x4FC3F7));
    s.Paint(Blob({{0.62, 0.75}, {0.5, 0.3}, {0.3, -0.3}, {0.55, -0.05}, {0.72, 0.3}}), Hex(0x4FC3F7));
    return s;
}

// The head reaches down to -0.15 and the body up to 0.03, so they overlap by 0.18. The ears have
// their base corners inside the head circle.
Shape Cat() {
    Shape s{"cat"};
    const Rgb fur = Hex(0xFF9F43);
    s.Body(Ellipse(0, -0.45, 0.55, 0.48), fur);
    // The tail's first point lies a hair outside the body ellipse, since (0.45/0.55)^2 +
    // (0.3/0.48)^2 is about 1.06. The stroke's half width of 0.08 makes the join, so a much
    // thinner tail would come loose.
    s.BodyLine({{0.45, -0.75}, {0.85, -0.6}, {0.85, -0.2}, {0.7, 0.05}}, 0.16, fur);
    s.Body(Circle(0, 0.3, 0.45), fur);
    s.Body(Poly({{-0.42, 0.4}, {-0.4, 0.92}, {-0.08, 0.65}}), fur);
    s.Body(Poly({{0.42, 0.4}, {0.4, 0.92}, {0.08, 0.65}}), fur);
    s.Paint(Poly({{-0.34, 0.55}, {-0.34, 0.8}, {-0.16, 0.64}}), Hex(0xFFC1CC));
    s.Paint(Poly({{0.34, 0.55}, {0.34, 0.8}, {0.16, 0.64}}), Hex(0xFFC1CC));
    s.Paint(Ellipse(0, -0.5, 0.3, 0.32), Hex(0xFFE3C2));
    s.Face(0, 0.35, 0.18, 0.1);
    s.Paint(Poly({{-0.05, 0.2}, {0.05, 0.2}, {0, 0.14}}), Hex(0xE0566A));
    s.Line({{-0.55, 0.2}, {-0.25, 0.17}}, 0.02, kInk);
    s.Line({{0.55, 0.2}, {0.25, 0.17}}, 0.02, kInk);
    return s;
}

// The tail begins at x 0.45, inside a body that ends at 0.58, and the back fin has both base
// corners inside the body ellipse.
Shape Fish() {
    Shape s{"fish"};
    s.tintable = true;
    s.Body(Ellipse(-0.1, 0, 0.68, 0.48), Hex(0x3CC3E8));
    s.Body(Poly({{0.45, 0}, {0.95, 0.45}, {0.85, 0}, {0.95, -0.45}}), Hex(0x2FA6D6));
    s.Body(Poly({{-0.3, 0.4}, {0.1, 0.65}, {0.25, 0.35}}), Hex(0x2FA6D6));
    // The arcs span 110 to 250 degrees, the side towards the head, and are translucent so that the
    // body colour shows through.
    s.Paint(Arc(-0.1, 0, 0.35, 0.45, 110, 250), Hex(0xFFFFFF, 0.35));
    s.Paint(Arc(-0.1, 0, 0.12, 0.22, 110, 250), Hex(0xFFFFFF, 0.35));
    s.Eye(-0.48, 0.1, 0.11);
    s.Paint(Ellipse(-0.72, -0.15, 0.07, 0.04), Hex(0xE0566A));
    return s;
}

// The legs start at y -0.65 inside the body, whose underside is at -0.72, and the beak is rooted
// 0.05 inside the head circle. As body layers they need those overlaps.
Shape Bird() {
    Shape s{"bird"};
    s.tintable = true;
    const Rgb c = Hex(0x4FA3F7);
    s.Body(Ellipse(0, -0.2, 0.6, 0.52), c);
    s.Body(Circle(-0.35, 0.35, 0.35), c);
    s.Body(Poly({{-0.65, 0.35}, {-0.95, 0.25}, {-0.65, 0.18}}), Hex(0xFFB02E));
    s.Body(Poly({{0.5, -0.1}, {0.98, 0.2}, {0.9, -0.25}}), Hex(0x3A86E0));
    s.BodyLine({{-0.1, -0.65}, {-0.12, -0.92}}, 0.07, Hex(0xFFB02E));
    s.BodyLine({{0.15, -0.65}, {0.17, -0.92}}, 0.07, Hex(0xFFB02E));
    s.Paint(Ellipse(0.12, -0.15, 0.32, 0.22, -20), Hex(0x3A86E0));
    s.Paint(Ellipse(-0.15, -0.4, 0.28, 0.2), Hex(0xBFE3FF));
    s.Eye(-0.42, 0.42, 0.09);
    return s;
}

// The perch is part of the silhouette: its top at -0.88 is above the body's lowest point at -0.95,
// so the two are joined.
Shape Owl() {
    Shape s{"owl"};
    const Rgb c = Hex(0xA0724A);
    s.Body(Ellipse(0, -0.2, 0.65, 0.75), c);
    s.Body(Poly({{-0.6, 0.25}, {-0.55, 0.85}, {-0.2, 0.5}}), c);
    s.Body(Poly({{0.6, 0.25}, {0.55, 0.85}, {0.2, 0.5}}), c);
    s.Body(Ellipse(0, -0.95, 0.45, 0.07), kStem);
    s.Paint(Ellipse(0, -0.45, 0.4, 0.42), Hex(0xE8C9A0));
    s.Paint(Circle(-0.25, 0.25, 0.22), Hex(0xFFF3DC));
    s.Paint(Circle(0.25, 0.25, 0.22), Hex(0xFFF3DC));
    s.Eye(-0.25, 0.25, 0.14);
    s.Eye(0.25, 0.25, 0.14);
    s.Paint(Poly({{-0.08, 0.08}, {0.08, 0.08}, {0, -0.08}}), Hex(0xFFB02E));
    // Three small chevrons, each dipping 0.07 in the middle. The first runs through (-0.26, -0.4),
    // (-0.2, -0.47) and (-0.14, -0.4).
    for (int i = 0; i < 3; ++i)
        s.Line({{-0.2 + i * 0.2 - 0.06, -0.4}, {-0.2 + i * 0.2, -0.47}, {-0.2 + i * 0.2 + 0.06, -0.4}}, 0.03,
               Hex(0xB88A60));
    return s;
}

// The ears reach down to about 0.22, far below the top of the head at 0.43. The pink parts share
// the ears' centres and tilt with smaller radii, so an ear and its lining must be moved together.
Shape Rabbit() {
    Shape s{"rabbit"};
    const Rgb c = Hex(0xF3EEF7);
    s.Body(Ellipse(0, -0.55, 0.5, 0.42), c);
    s.Body(Circle(0, 0.05, 0.38), c);
    s.Body(Ellipse(-0.18, 0.6, 0.13, 0.38, 8), c);
    s.Body(Ellipse(0.18, 0.6, 0.13, 0.38, -8), c);
    s.Body(Circle(0.5, -0.7, 0.15), c);
    s.Paint(Ellipse(-0.18, 0.6, 0.06, 0.28, 8), Hex(0xFFB3C6));
    s.Paint(Ellipse(0.18, 0.6, 0.06, 0.28, -8), Hex(0xFFB3C6));
    s.Face(0, 0.1, 0.15, 0.08);
    s.Paint(Ellipse(0, -0.05, 0.05, 0.035), Hex(0xE0566A));
    s.Paint(Ellipse(0, -0.65, 0.25, 0.22), Hex(0xFFFFFF));
    return s;
}

// Head, feet and tail come first and the shell is laid over their inner ends. The painted rim then
// covers the shell's lower edge.
Shape Turtle() {
    Shape s{"turtle"};
    const Rgb skin = Hex(0x8ED16A);
    s.Body(Circle(-0.72, -0.05, 0.22), skin);
    s.Body(Ellipse(-0.4, -0.4, 0.13, 0.2), skin);
    s.Body(Ellipse(0.4, -0.4, 0.13, 0.2), skin);
    s.Body(Poly({{0.6, -0.2}, {0.92, -0.3}, {0.6, -0.35}}), skin);
    s.Body(Blob({{-0.65, -0.22}, {-0.5, 0.3}, {0, 0.5}, {0.5, 0.3}, {0.65, -0.22}}), Hex(0x2E9E5B));
    s.Paint(Poly({{-0.15, -0.15}, {0.15, -0.15}, {0.25, 0.1}, {0, 0.3}, {-0.25, 0.1}}), Hex(0x5CC27A));
    s.Paint(Poly({{-0.5, -0.15}, {-0.25, -0.15}, {-0.33, 0.08}, {-0.48, 0.05}}), Hex(0x5CC27A));
    s.Paint(Poly({{0.5, -0.15}, {0.25, -0.15}, {0.33, 0.08}, {0.48, 0.05}}), Hex(0x5CC27A));
    s.Paint(RoundRect(-0.66, -0.26, 0.66, -0.18, 0.03), Hex(0xE7D27A));
    s.Eye(-0.78, 0.0, 0.07);
    return s;
}

Shape Elephant() {
    Shape s{"elephant"};
    const Rgb c = Hex(0x9AA7C9);
    s.Body(Ellipse(0.15, -0.1, 0.65, 0.45), c);
    // The leg tops at y -0.2 lie inside the body ellipse for all four x values. The front pair are
    // 0.25 apart and 0.2 wide, which leaves a slit of 0.05.
    for (double x : {-0.3, -0.05, 0.35, 0.6}) s.Body(RoundRect(x - 0.1, -0.8, x + 0.1, -0.2, 0.06), c);
    s.Body(Circle(-0.5, 0.25, 0.35), c);
    // Trunk and tail both start inside the shapes they hang from, the trunk about 0.29 from the
    // centre of a head of radius 0.35.
    s.BodyLine({{-0.75, 0.1}, {-0.85, -0.25}, {-0.82, -0.5}, {-0.95, -0.55}}, 0.14, c);
    s.BodyLine({{0.75, 0.05}, {0.95, -0.2}}, 0.06, c);
    s.Paint(Ellipse(-0.25, 0.2, 0.2, 0.28, -10), Hex(0xB5BFDC));
    s.Paint(Ellipse(-0.25, 0.2, 0.13, 0.2, -10), Hex(0xFFC1CC));
    s.Eye(-0.58, 0.33, 0.07);
    s.Paint(Ellipse(-0.65, 0.15, 0.06, 0.04), Hex(0xFF7A8A, 0.55));
    return s;
}

Shape Whale() {
    Shape s{"whale"};
    const Rgb c = Hex(0x4A7BE8);
    s.Body(Blob({{-0.9, -0.1},
                 {-0.7, 0.3},
                 {-0.1, 0.4},
                 {0.45, 0.15},
                 {0.7, 0.0},
                 {0.55, -0.35},
                 {-0.2, -0.45},
                 {-0.75, -0.35}}),
           c);
    s.Body(Blob({{0.55, -0.05}, {0.95, 0.35}, {0.98, 0.1}, {0.75, -0.2}}), c);
    // This line carries the spout's two drops. Its upper end is 0.1 from both of their centres,
    // inside the radius of 0.11, so they count as joined to the whale.
    s.BodyLine({{-0.45, 0.38}, {-0.45, 0.6}}, 0.07, Hex(0x7FD4FF));
    s.Body(Circle(-0.53, 0.66, 0.11), Hex(0x7FD4FF));
    s.Body(Circle(-0.37, 0.66, 0.11), Hex(0x7FD4FF));
    s.Paint(Blob({{-0.85, -0.2}, {-0.2, -0.2}, {0.3, -0.3}, {-0.2, -0.45}, {-0.75, -0.35}}), Hex(0xBFE3FF));
    s.Eye(-0.55, 0.05, 0.07);
    return s;
}

// The shell's lowest point at -0.65 is below the top of the foot at -0.6, which joins the two.
// Each eye stalk ends inside its knob.
Shape Snail() {
    Shape s{"snail"};
    const Rgb skin = Hex(0xC9E68A);
    s.Body(RoundRect(-0.95, -0.88, 0.72, -0.6, 0.13), skin);
    s.Body(Ellipse(0.7, -0.42, 0.2, 0.3, -15), skin);
    s.BodyLine({{0.64, -0.2}, {0.56, 0.22}}, 0.08, skin);
    s.BodyLine({{0.78, -0.2}, {0.9, 0.2}}, 0.08, skin);
    s.Body(Circle(0.56, 0.24, 0.07), skin);
    s.Body(Circle(0.9, 0.22, 0.07), skin);
    s.Body(Circle(-0.15, -0.1, 0.55), Hex(0xE8A04A));
    // Rings from 0.12 to 0.17, 0.26 to 0.31 and 0.40 to 0.45, all within the shell's radius of
    // 0.55. Each stops at 300 degrees, and the open part suggests a spiral.
    for (int i = 0; i < 3; ++i)
        s.Paint(Arc(-0.15, -0.1, 0.12 + i * 0.14, 0.17 + i * 0.14, 0, 300), Hex(0xC97A2E));
    s.Eye(0.74, -0.36, 0.07);
    s.Paint(Ellipse(0.62, -0.5, 0.06, 0.04), Hex(0xFF7A8A, 0.55));
    return s;
}

// Mirrored: the right-hand wings repeat the left ones with x and angle negated. The lower wings
// stop about 0.05 short of the middle, so the narrow body, 0.1 to each side, links them.
Shape Butterfly() {
    Shape s{"butterfly"};
    s.tintable = true;
    s.Body(Ellipse(-0.45, 0.35, 0.45, 0.5, 20), Hex(0xA66CF2));
    s.Body(Ellipse(0.45, 0.35, 0.45, 0.5, -20), Hex(0xA66CF2));
    s.Body(Ellipse(-0.38, -0.4, 0.32, 0.36, -25), Hex(0xF26CB5));
    s.Body(Ellipse(0.38, -0.4, 0.32, 0.36, 25), Hex(0xF26CB5));
    s.Body(Ellipse(0, 0, 0.1, 0.62), Hex(0x5A4A70));
    s.BodyLine({{-0.03, 0.58}, {-0.2, 0.9}}, 0.05, Hex(0x5A4A70));
    s.BodyLine({{0.03, 0.58}, {0.2, 0.9}}, 0.05, Hex(0x5A4A70));
    s.Paint(Circle(-0.5, 0.4, 0.16), Hex(0xFFD93B));
    s.Paint(Circle(0.5, 0.4, 0.16), Hex(0xFFD93B));
    s.Paint(Circle(-0.4, -0.42, 0.1), Hex(0xFFFFFF, 0.7));
    s.Paint(Circle(0.4, -0.42, 0.1), Hex(0xFFFFFF, 0.7));
    return s;
}

// The bill's inner end is at about x -0.62 and the head's left edge at -0.75, so the bill is well
// rooted. The head overlaps the front of the body.
Shape Duck() {
    Shape s{"duck"};
    const Rgb c = Hex(0xFFD93B);
    s.Body(Blob({{-0.7, -0.25},
                 {-0.3, 0.05},
                 {0.4, 0.05},
                 {0.95, 0.25},
                 {0.7, -0.35},
                 {0.2, -0.75},
                 {-0.5, -0.7}}),
           c);
    s.Body(Circle(-0.4, 0.35, 0.35), c);
    s.Body(Ellipse(-0.82, 0.28, 0.2, 0.09, -8), Hex(0xFF8A2B));
    s.Paint(Ellipse(0.1, -0.25, 0.35, 0.2, -15), Hex(0xF5C02A));
    s.Eye(-0.45, 0.42, 0.08);
    s.Paint(Ellipse(-0.25, 0.28, 0.08, 0.05), Hex(0xFF7A8A, 0.55));
    return s;
}

Shape Penguin() {
    Shape s{"penguin"};
    const Rgb c = Hex(0x3A4060);
    s.Body(Ellipse(0, -0.15, 0.55, 0.75), c);
    s.Body(Ellipse(-0.58, -0.15, 0.14, 0.38, -20), c);
    s.Body(Ellipse(0.58, -0.15, 0.14, 0.38, 20), c);
    // The feet overlap the body by very little: their tops are at -0.82 and the body ends at -0.9.
    // Lowering them by 0.1 would make them islands.
    s.Body(Ellipse(-0.22, -0.9, 0.2, 0.08), Hex(0xFF9A2E));
    s.Body(Ellipse(0.22, -0.9, 0.2, 0.08), Hex(0xFF9A2E));
    s.Paint(Ellipse(0, -0.3, 0.4, 0.55), Hex(0xFFFFFF));
    s.Paint(Blob({{-0.4, 0.25}, {0, 0.5}, {0.4, 0.25}, {0.2, 0.1}, {0, 0.2}, {-0.2, 0.1}}), Hex(0xFFFFFF));
    s.Face(0, 0.3, 0.14, 0.07);
    s.Paint(Poly({{-0.08, 0.18}, {0.08, 0.18}, {0, 0.05}}), Hex(0xFF9A2E));
    return s;
}

Shape Teapot() {
    Shape s{"teapot"};
    s.tintable = true;
    const Rgb c = Hex(0x5FC3B8);
    s.Body(Ellipse(0, -0.25, 0.62, 0.5), c);
    s.BodyLine({{0.45, -0.35}, {0.75, -0.1}, {0.95, 0.25}}, 0.16, c);
    // One ring bent into a C: the first four points go round the outside and the last two come
    // back along the inside. Both ends lie in the pot, and the inner edge at x -0.75 leaves an
    // opening beside the pot's side at -0.62.
    s.Body(Blob({{-0.4, 0.05}, {-0.9, 0.1}, {-0.95, -0.3}, {-0.45, -0.55}, {-0.75, -0.25}, {-0.78, -0.05}}),
           c);
    s.Body(Ellipse(0, 0.28, 0.35, 0.1), Hex(0x4AAFA3));
    s.Body(Circle(0, 0.42, 0.1), Hex(0xFFD93B));
    s.Body(RoundRect(-0.4, -0.8, 0.4, -0.68, 0.04), Hex(0x4AAFA3));
    s.Paint(RoundRect(-0.62, -0.32, 0.62, -0.2, 0), Hex(0xFFFFFF, 0.6));
    // The dots sit at y -0.26, the middle of the band from -0.32 to -0.2.
    for (int i = 0; i < 4; ++i) s.Paint(Circle(-0.4 + i * 0.27, -0.26, 0.06), Hex(0xFF6FA5));
    return s;
}

// The lower edge alternates between 0.05 and 0.15 for the scallops. The handle starts at 0.2,
// above the middle scallop, and the tip starts at 0.8, below the top at 0.88, so both are fixed in
// the canopy.
Shape Umbrella() {
    Shape s{"umbrella"};
    s.tintable = true;
    s.Body(Blob({{-0.95, 0.05},
                 {-0.7, 0.6},
                 {0, 0.88},
                 {0.7, 0.6},
                 {0.95, 0.05},
                 {0.63, 0.15},
                 {0.32, 0.05},
                 {0, 0.15},
                 {-0.32, 0.05},
                 {-0.63, 0.15}}),
           Hex(0xFF5A5F));
    s.BodyLine({{0, 0.2}, {0, -0.7}, {-0.05, -0.88}, {-0.22, -0.9}, {-0.3, -0.75}}, 0.1, kStem);
    s.BodyLine({{0, 0.8}, {0, 0.98}}, 0.08, kStem);
    s.Paint(Blob({{-0.32, 0.05}, {-0.2, 0.6}, {0, 0.88}, {-0.05, 0.5}, {0, 0.15}}), Hex(0xFFD93B));
    s.Paint(Blob({{0.32, 0.05}, {0.4, 0.55}, {0.2, 0.8}, {0.25, 0.4}}), Hex(0xFFD93B));
    return s;
}

// Mirrored about x = 0, with the notch at 0.5 between lobes at 0.85.
Shape Heart() {
    Shape s{"heart"};
    s.tintable = true;
    s.Body(Blob({{0, 0.5},
                 {0.35, 0.85},
                 {0.85, 0.6},
                 {0.8, 0.0},
                 {0.35, -0.5},
                 {0, -0.85},
                 {-0.35, -0.5},
                 {-0.8, 0.0},
                 {-0.85, 0.6},
                 {-0.35, 0.85}}),
           Hex(0xFF4F7A));
    s.Paint(Ellipse(-0.45, 0.45, 0.16, 0.1, 35), kGlint);
    s.Face(0, 0.1, 0.22, 0.1);
    return s;
}

Shape StarShape() {
    Shape s{"star"};
    s.Body(Region{Offset(Region{Star(0, 0, 0.98, 0.45, 5)}, 0.0)}, Hex(0xFFCB2F));
    // Nearly the same proportion as the body, 0.32 / 0.7 against 0.45 / 0.98, so the darker border
    // follows the star's outline.
    s.Paint(Star(0, 0, 0.7, 0.32, 5), Hex(0xFFE27A));
    s.Face(0, 0.05, 0.16, 0.08);
    return s;
}

Shape Moon() {
    Shape s{"moon"};
    // The bite's centre is about 0.51 from the moon's. Since 0.51 + 0.72 exceeds 0.9, the bite
    // breaks through the rim and leaves a crescent, about 0.69 thick at its widest; a smaller or
    // more central circle would leave a ring.
    s.Body(Difference(Region{Circle(0, 0, 0.9)}, Region{Circle(0.45, 0.25, 0.72)}), Hex(0xFFD85A));
    s.Paint(Circle(-0.45, -0.3, 0.1), Hex(0xF2C23A));
    s.Paint(Circle(-0.2, -0.62, 0.07), Hex(0xF2C23A));
    s.Paint(Circle(-0.62, 0.15, 0.06), Hex(0xF2C23A));
    return s;
}

// Four overlapping parts in one colour read as a single cloud. The flat bar gives the level base,
// and each circle dips into it.
Shape Cloud() {
    Shape s{"cloud"};
    const Rgb c = Hex(0xEAF4FF);
    s.Body(RoundRect(-0.9, -0.45, 0.9, 0.0, 0.22), c);
    s.Body(Circle(-0.4, 0.05, 0.35), c);
    s.Body(Circle(0.15, 0.25, 0.45), c);
    s.Body(Circle(0.6, 0.0, 0.3), c);
    s.Paint(Ellipse(0, -0.4, 0.85, 0.12), Hex(0xC8DDF5));
    s.Face(0.05, -0.05, 0.2, 0.08);
    return s;
}

// Three points at 0.55, 0.7 and 0.55 with valleys at 0.05. Each ball is centred 0.05 above its
// point and is larger than that, so it holds on to the crown.
Shape Crown() {
    Shape s{"crown"};
    s.Body(
        Poly({{-0.9, -0.6}, {0.9, -0.6}, {0.98, 0.55}, {0.5, 0.05}, {0, 0.7}, {-0.5, 0.05}, {-0.98, 0.55}}),
        Hex(0xFFC22E));
    s.Body(Circle(-0.98, 0.6, 0.1), Hex(0xFFC22E));
    s.Body(Circle(0.98, 0.6, 0.1), Hex(0xFFC22E));
    s.Body(Circle(0, 0.75, 0.12), Hex(0xFFC22E));
    s.Paint(RoundRect(-0.9, -0.6, 0.9, -0.38, 0), Hex(0xE8A41E));
    s.Paint(Circle(0, -0.1, 0.14), Hex(0xE8383D));
    s.Paint(Circle(-0.5, -0.2, 0.1), Hex(0x4FC3F7));
    s.Paint(Circle(0.5, -0.2, 0.1), Hex(0x5CC27A));
    return s;
}

// The clapper's top at -0.45 is above the rim at -0.55 and the knob's underside at 0.73 is below
// the bell's top at 0.8, so both are joined.
Shape Bell() {
    Shape s{"bell"};
    s.tintable = true;
    s.Body(Blob({{0, 0.8}, {0.4, 0.6}, {0.5, 0.0}, {0.85, -0.55}, {-0.85, -0.55}, {-0.5, 0.0}, {-0.4, 0.6}}),
           Hex(0xFFC22E));
    s.Body(Circle(0, -0.65, 0.2), Hex(0xE8A41E));
    s.Body(Circle(0, 0.85, 0.12), Hex(0xE8A41E));
    s.Body(Ellipse(0.45, 0.75, 0.28, 0.14, -25), Hex(0x4FB548));
    s.Paint(RoundRect(-0.9, -0.58, 0.9, -0.42, 0.05), Hex(0xE8383D));
    s.Paint(Ellipse(-0.22, 0.2, 0.08, 0.3, -10), kGlint);
    return s;
}

// The body is two overlapping circles whose centres are 0.5 apart. The neck starts at 0.3 inside
// the upper one, and the head starts 0.05 below the neck's end.
Shape Guitar() {
    Shape s{"guitar"};
    s.Body(Circle(0, -0.45, 0.5), Hex(0xE8833A));
    s.Body(Circle(0, 0.05, 0.38), Hex(0xE8833A));
    s.Body(RoundRect(-0.08, 0.3, 0.08, 0.8, 0.02), Hex(0x7A4B2E));
    s.Body(RoundRect(-0.15, 0.75, 0.15, 0.98, 0.05), Hex(0x5A3A22));
    s.Paint(Circle(0, -0.15, 0.14), Hex(0x4A2E1C));
    s.Paint(RoundRect(-0.2, -0.62, 0.2, -0.55, 0.02), Hex(0x5A3A22));
    // Strings at x -0.04, 0 and 0.04 from the bridge to the head, painted after the sound hole so
    // that they cross it.
    for (int i = -1; i <= 1; ++i) s.Line({{i * 0.04, -0.58}, {i * 0.04, 0.85}}, 0.012, Hex(0xF0F0F0));
    return s;
}

// The lower scoops reach down to -0.13, below the cone's top at 0.05, the upper scoop overlaps
// both of them, and the cherry sits in the upper scoop.
Shape IceCream() {
    Shape s{"ice cream"};
    s.tintable = true;
    s.Body(Poly({{-0.45, 0.05}, {0.45, 0.05}, {0, -0.98}}), Hex(0xE7B46A));
    s.Body(Circle(-0.22, 0.2, 0.33), Hex(0xFF9EC4));
    s.Body(Circle(0.22, 0.2, 0.33), Hex(0xFF9EC4));
    s.Body(Circle(0, 0.55, 0.33), Hex(0x9EE0C8));
    s.Body(Circle(0.05, 0.9, 0.1), Hex(0xE8383D));
    for (int i = -2; i <= 2; ++i) s.Line({{i * 0.2 - 0.3, 0.05}, {i * 0.2 + 0.2, -0.8}}, 0.03, Hex(0xC99248));
    s.Face(0, 0.55, 0.12, 0.06, true);
    return s;
}

Shape Cupcake() {
    Shape s{"cupcake"};
    s.tintable = true;
    s.Body(Poly({{-0.6, -0.05}, {0.6, -0.05}, {0.42, -0.9}, {-0.42, -0.9}}), Hex(0x5FB8F0));
    s.Body(
        Blob(
            {{-0.72, -0.12}, {-0.6, 0.35}, {-0.25, 0.5}, {0, 0.78}, {0.25, 0.5}, {0.6, 0.35}, {0.72, -0.12}}),
        Hex(0xFFB3D1));
    s.Body(Circle(0.05, 0.82, 0.12), Hex(0xE8383D));
    // The pleats are 0.22 apart at the top and 0.17 at the bottom, because the cup narrows from
    // 0.6 to 0.42.
    for (int i = -2; i <= 2; ++i) s.Line({{i * 0.22, -0.1}, {i * 0.17, -0.85}}, 0.04, Hex(0x4A9BD6));
    const Rgb sprinkles[] = {Hex(0xFFD93B), Hex(0x5CC27A), Hex(0x4FC3F7), Hex(0xFFFFFF)};
    // Height repeats every 3 and colour every 4, so no two of the eight share both. For i = 5, x
    // is 0.2, y is 0.35 and the colour is entry 1.
    for (int i = 0; i < 8; ++i)
        s.Paint(Ellipse(-0.45 + i * 0.13, 0.15 + (i % 3) * 0.1, 0.05, 0.02, i * 40.0), sprinkles[i % 4]);
    return s;
}

// The lid starts 0.05 below the top of the box. The bow's loops dip to about 0.44, under the lid's
// top at 0.5, and so stay attached.
Shape Gift() {
    Shape s{"gift"};
    s.tintable = true;
    s.Body(RoundRect(-0.7, -0.9, 0.7, 0.25, 0.04), Hex(0xE8383D));
    s.Body(RoundRect(-0.8, 0.2, 0.8, 0.5, 0.04), Hex(0xF04A4A));
    s.Body(Ellipse(-0.28, 0.65, 0.3, 0.18, 25), Hex(0xFFD93B));
    s.Body(Ellipse(0.28, 0.65, 0.3, 0.18, -25), Hex(0xFFD93B));
    s.Paint(RoundRect(-0.12, -0.9, 0.12, 0.5, 0), Hex(0xFFD93B));
    s.Paint(Ellipse(-0.28, 0.65, 0.14, 0.07, 25), Hex(0xE8A41E));
    s.Paint(Ellipse(0.28, 0.65, 0.14, 0.07, -25), Hex(0xE8A41E));
    return s;
}

Shape Dog() {
    Shape s{"dog"};
    const Rgb c = Hex(0xD9A066);
    s.Body(Ellipse(0.15, -0.35, 0.6, 0.35), c);
    for (double x : {-0.25, 0.0, 0.35, 0.58}) s.Body(RoundRect(x - 0.09, -0.9, x + 0.09, -0.4, 0.06), c);
    s.BodyLine({{0.7, -0.25}, {0.9, 0.1}}, 0.1, c);
    // The neck is what joins head and body. Near x -0.25 the head ends at about -0.07 and the body
    // starts at about -0.09, so without this ellipse they would be two islands.
    s.Body(Ellipse(-0.3, -0.1, 0.22, 0.32, -30), c);
    s.Body(Circle(-0.45, 0.25, 0.38), c);
    s.Body(Ellipse(-0.72, 0.05, 0.25, 0.17), Hex(0xE8C08C));
    s.Body(Ellipse(-0.2, 0.4, 0.14, 0.3, -20), Hex(0x8A5A33));
    s.Paint(Ellipse(-0.85, 0.12, 0.08, 0.06), kInk);
    s.Eye(-0.5, 0.35, 0.08);
    s.Paint(Ellipse(0.25, -0.2, 0.2, 0.14), Hex(0xB57F45));
    s.Paint(RoundRect(-0.25, -0.02, -0.05, 0.04, 0.02), Hex(0xE8383D));
    return s;
}

// The disc's radius equals the star's inner radius of 0.62, so it reaches the valleys and leaves
// just the twelve rays showing.
Shape Sun() {
    Shape s{"sun"};
    s.Body(Star(0, 0, 0.98, 0.62, 12), Hex(0xFFB02E));
    s.Body(Circle(0, 0, 0.62), Hex(0xFFD93B));
    s.Face(0, 0.08, 0.2, 0.09);
    s.Line({{-0.15, -0.2}, {0, -0.28}, {0.15, -0.2}}, 0.05, Hex(0xE0832E));
    return s;
}

// The cab starts at x 0.3 and the box ends at 0.35; this overlap of 0.05 makes them one piece.
Shape Truck() {
    Shape s{"truck"};
    s.tintable = true;
    s.Body(RoundRect(-0.95, -0.4, 0.35, 0.5, 0.06), Hex(0x5CC27A));
    s.Body(Blob({{0.3, -0.4}, {0.3, 0.3}, {0.65, 0.3}, {0.95, -0.05}, {0.95, -0.4}}, 4), Hex(0xE8383D));
    s.Body(Circle(-0.6, -0.45, 0.2), kTyre);
    s.Body(Circle(0.62, -0.45, 0.2), kTyre);
    s.Body(Circle(-0.15, -0.45, 0.2), kTyre);
    s.Paint(Poly({{0.4, -0.05}, {0.4, 0.22}, {0.62, 0.22}, {0.82, -0.05}}), kWindow);
    // The same three x values as the wheels above, so a moved wheel needs its hub moved here too.
    for (double x : {-0.6, -0.15, 0.62}) s.Paint(Circle(x, -0.45, 0.08), Hex(0xD9D9E0));
    s.Paint(RoundRect(-0.85, 0.0, 0.25, 0.4, 0.04), Hex(0x7AD68F));
    return s;
}

Shape Octopus() {
    Shape s{"octopus"};
    s.tintable = true;
    const Rgb c = Hex(0xB06CF2);
    s.Body(Ellipse(0, 0.3, 0.62, 0.6), c);
    // Five arms, drawn in towards the middle at the top and with the ends bent 0.08 to the right.
    // The first runs from (-0.48, -0.1) through (-0.6, -0.55) to (-0.52, -0.85). The outer arms
    // start a hair outside the body ellipse, and the stroke's half width of 0.08 joins them.
    for (int i = 0; i < 5; ++i) {
        const double x = -0.6 + i * 0.3;
        s.BodyLine({{x * 0.8, -0.1}, {x, -0.55}, {x + 0.08, -0.85}}, 0.16, c);
    }
    s.Face(0, 0.3, 0.22, 0.12);
    s.Paint(Circle(-0.25, 0.7, 0.07), Hex(0xD9A6FF));
    s.Paint(Circle(0.3, 0.62, 0.1), Hex(0xD9A6FF));
    return s;
}

}  // namespace

// Builds the shapes on the first call and returns the same vector from then on, so references into
// it stay valid until the program ends. Initialisation of a local static is thread-safe, so a
// first call from several threads at once builds the list once.
const std::vector<Shape>& Catalogue() {
    static const std::vector<Shape> shapes = [] {
        // The order here is the order of the result, so an entry put in the middle shifts the
        // index of all that follow. A drawing function that is not listed is never run.
        const std::function<Shape()> makers[] = {
            Apple,  Heart,   Cherries, Lemon,    StarShape,  Mushroom,  Fish,      House,    Strawberry,
            Cat,    Tulip,   Car,      Pear,     Moon,       Bird,      Cactus,    Cloud,    Sailboat,
            Flower, Rabbit,  Bell,     Rocket,   Watermelon, Turtle,    IceCream,  PineTree, Duck,
            Bus,    Grapes,  Owl,      Crown,    Teapot,     Elephant,  Umbrella,  Cupcake,  Whale,
            Gift,   Balloon, Snail,    Castle,   Dog,        Carrot,    Butterfly, Guitar,   Lighthouse,
            Truck,  Penguin, Sun,      Airplane, RoundTree,  Pineapple, Octopus};
        std::vector<Shape> out;
        for (const auto& make : makers) out.push_back(make());
        return out;
    }();
    return shapes;
}

}  // namespace levelgen
