// Every generated level, checked as the game will use it: the pieces tile the picture, pins sit
// well inside their pieces, nothing starts snapped, dependency chains end.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "tools/levelgen/geometry.h"
#include "tools/levelgen/level.h"
#include "tools/levelgen/parallel.h"
#include "tools/levelgen/shapes.h"

using namespace levelgen;

namespace {

// Rounding coordinates to 1e-4 leaves hairline slivers along the cuts; anything beyond this
// share of the picture's area is a real gap or overlap.
constexpr double kAreaTolerance = 0.002;
// Asked of the pin itself, as a distance to the nearest edge, so a pin pushed into a corner of a
// roomy piece still fails.
constexpr double kPinMargin = 0.15;
constexpr double kMinThickness = 0.15;

// Folds an angle in degrees to its distance from 0, within 0..180. fmod keeps the sign, so -30
// becomes 330 after the +360 and the shorter way round gives 30; 725 gives 5.
double AngleFromSolved(double deg) {
    const double d = std::fmod(std::fmod(deg, 360.0) + 360.0, 360.0);
    return std::min(d, 360.0 - d);
}

// Index of the first edge that properly crosses a later one, or -1. The renderer's triangulation
// can only approximate a ring that crosses itself.
int FirstCrossing(const Ring& r) {
    // Twice the signed area of triangle abc: positive when c lies left of a to b, zero when the
    // three are in line.
    auto side = [](Pt a, Pt b, Pt c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); };
    const size_t n = r.size();
    // Edges i and i+1 share a corner, so the inner search starts two edges on. A triangle has no
    // pair left and yields -1.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j) {
            // The last edge ends where edge 0 begins, so these two are neighbours as well.
            if (i == 0 && j == n - 1) continue;
            const Pt a = r[i], b = r[(i + 1) % n], c = r[j], d = r[(j + 1) % n];
            // Both tests are needed, as each alone shows just that one edge straddles the other's
            // endless line. Strict signs leave out mere touching.
            if (side(c, d, a) * side(c, d, b) < 0 && side(a, b, c) * side(a, b, d) < 0) return int(i);
        }
    return -1;
}

// Builds the levels once for the whole suite and shares them through a static pointer; the tests
// read them by const reference, so none can disturb the next.
class AllLevels : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Sized before the jobs start, so each job fills its own slot and the vector never moves
        // under a running thread.
        levels_ = new std::vector<std::unique_ptr<Level>>(kLevelCount);
        std::vector<std::function<void()>> jobs;
        for (int id = 0; id < kLevelCount; ++id)
            jobs.push_back([id] { (*levels_)[size_t(id)] = std::make_unique<Level>(BuildLevel(id)); });
        RunParallel(jobs, 0);
    }
    static void TearDownTestSuite() {
        delete levels_;
        levels_ = nullptr;
    }
    static const std::vector<std::unique_ptr<Level>>& Levels() { return *levels_; }

  private:
    static std::vector<std::unique_ptr<Level>>* levels_;
};

std::vector<std::unique_ptr<Level>>* AllLevels::levels_ = nullptr;

TEST_F(AllLevels, PiecesTileTheSilhouetteWithoutGapsOrOverlaps) {
    for (const auto& lp : Levels()) {
        const Level& l = *lp;
        SCOPED_TRACE("level " + std::to_string(l.id) + " (" + l.shape.name + ")");
        std::vector<Ring> parts = l.fixedParts;
        for (const Piece& p : l.pieces) parts.push_back(p.polygon);
        const double total = Area(l.outline);
        double overlap = 0;
        // Summed over pairs, since the union below would hide area that is covered twice. A spot
        // under three parts counts three times.
        for (size_t i = 0; i < parts.size(); ++i)
            for (size_t j = i + 1; j < parts.size(); ++j)
                overlap += Area(Intersect(Region{parts[i]}, Region{parts[j]}));
        Region all;
        for (const Ring& r : parts) all.push_back(r);
        const Region together = Union(all);
        EXPECT_LT(overlap / total, kAreaTolerance);
        // Outline minus parts finds holes, parts minus outline finds spill. With an outline area
        // of 12, each must stay below 0.024.
        EXPECT_LT(Area(Difference(l.outline, together)) / total, kAreaTolerance) << "gap";
        EXPECT_LT(Area(Difference(together, l.outline)) / total, kAreaTolerance) << "outside the outline";
    }
}

TEST_F(AllLevels, PiecesAreSolidRingsOfReasonableSize) {
    for (const auto& lp : Levels()) {
        const Level& l = *lp;
        SCOPED_TRACE("level " + std::to_string(l.id));
        // Fixed parts count in the mean, though just the loose pieces are measured against it.
        // With area 12, five pieces and one fixed part, the mean is 2 and a piece must exceed 0.5.
        const double mean = Area(l.outline) / double(l.pieces.size() + l.fixedParts.size());
        for (size_t i = 0; i < l.pieces.size(); ++i) {
            const Piece& p = l.pieces[i];
            EXPECT_GT(SignedArea(p.polygon), 0) << "counter-clockwise";
            EXPECT_EQ(FirstCrossing(p.polygon), -1) << "piece " << i << " crosses itself";
            // A self-touching ring would lose area when cleaned up as a region.
            EXPECT_NEAR(Area(Union(Region{p.polygon})), SignedArea(p.polygon), 1e-3);
            EXPECT_GT(SignedArea(p.polygon), 0.25 * mean) << "sliver";
            double thickness = 0;
            DeepestPoint(Region{p.polygon}, 0.005, &thickness);
            EXPECT_GT(thickness, kMinThickness) << "too thin for a pin";
        }
    }
}

TEST_F(AllLevels, PinsLieWellInsideTheirPieces) {
    for (const auto& lp : Levels())
        for (size_t i = 0; i < lp->pieces.size(); ++i) {
            const Piece& p = lp->pieces[i];
            SCOPED_TRACE("level " + std::to_string(lp->id) + " piece " + std::to_string(i));
            // Asserted apart from the distance, which alone need not tell inside from outside.
            EXPECT_TRUE(Contains(Region{p.polygon}, p.pin));
            EXPECT_GE(BoundaryDistance(Region{p.polygon}, p.pin), kPinMargin);
        }
}

TEST_F(AllLevels, NoPieceStartsWithin45DegreesOfSolved) {
    for (const auto& lp : Levels())
        for (size_t i = 0; i < lp->pieces.size(); ++i) {
            const Piece& p = lp->pieces[i];
            SCOPED_TRACE("level " + std::to_string(lp->id) + " piece " + std::to_string(i));
            // A start at 315 degrees folds to 45 and passes; 350 folds to 10 and fails.
            EXPECT_GE(AngleFromSolved(p.startRotation), 45);
            // A rider must stay unsnapped when the piece it rides on snaps, too.
            if (p.dependsOn >= 0) {
                EXPECT_GE(AngleFromSolved(p.startRelativeRotation), 45);
            } else {
                // A free piece turns about its own pin, which stays put.
                EXPECT_NEAR(p.startPosition.x, p.pin.x, 1e-9);
                EXPECT_NEAR(p.startPosition.y, p.pin.y, 1e-9);
            }
        }
}

TEST_F(AllLevels, DependencyChainsEndAndLinkNeighbours) {
    int chained = 0;
    for (const auto& lp : Levels()) {
        const Level& l = *lp;
        const int n = int(l.pieces.size());
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE("level " + std::to_string(l.id) + " piece " + std::to_string(i));
            int at = i, steps = 0;
            // A chain without a cycle has at most n-1 links. A cycle runs until steps is n+1,
            // which ends the loop and fails the check after it.
            while (l.pieces[size_t(at)].dependsOn >= 0 && steps <= n) {
                const int next = l.pieces[size_t(at)].dependsOn;
                ASSERT_GE(next, 0);
                ASSERT_LT(next, n);
                ASSERT_NE(next, at);
                // Riders are drawn over what they ride on.
                EXPECT_GT(l.pieces[size_t(at)].depth, l.pieces[size_t(next)].depth);
                at = next;
                ++steps;
            }
            EXPECT_LE(steps, n) << "cycle";
            // Adds 1 for each piece that rides on another, so this counts links and not separate
            // chains.
            chained += l.pieces[size_t(i)].dependsOn >= 0;
        }
    }
    EXPECT_GT(chained, 20) << "later levels have chains";
}

TEST_F(AllLevels, GrowFromThreePiecesToTwelveAndUseManyPictures) {
    EXPECT_EQ(Levels().front()->pieces.size(), 3u);
    EXPECT_GE(Levels().back()->pieces.size(), 12u);
    std::set<std::string> shapes;
    size_t fixed = 0;
    for (const auto& lp : Levels()) {
        shapes.insert(lp->shape.name);
        fixed += lp->fixedParts.size();
        EXPECT_EQ(lp->pieceColors.size(), lp->pieces.size() + 1);
    }
    EXPECT_GE(shapes.size(), 30u);
    EXPECT_GT(fixed, 0u);
    // Equal neighbours are fine; the count may just not drop from one id to the next.
    for (int id = 1; id < kLevelCount; ++id) EXPECT_GE(PieceCountFor(id), PieceCountFor(id - 1));
}

TEST_F(AllLevels, DataFileCarriesWhatTheAuthoringStepReads) {
    const Level& l = *Levels()[100];
    const engine::Json j = LevelToJson(l);
    EXPECT_EQ(j["LevelName"], "100");
    ASSERT_EQ(j["Pieces"].size(), l.pieces.size());
    ASSERT_EQ(j["PieceColors"].size(), l.pieces.size() + 1);
    // Piece 1 rather than 0, so that an Id left at zero would show.
    const engine::Json& p = j["Pieces"][1];
    EXPECT_EQ(p["Id"], 1);
    EXPECT_EQ(p["CorrectTransform"]["Rotation"], engine::Json::array({0.0, 0.0, 0.0}));
    // Exact comparison: the JSON must carry the pin's double unrounded.
    EXPECT_EQ(p["CorrectTransform"]["Position"][0], l.pieces[1].pin.x);
    EXPECT_GE(AngleFromSolved(p["StartTransform"]["Rotation"][2].get<double>()), 45);
    for (const char* key :
         {"Outline", "FixedParts", "FinalSpriteSize", "FinalSpriteOffset", "FinalSpriteRotation"})
        EXPECT_TRUE(j.contains(key)) << key;
}

}  // namespace
