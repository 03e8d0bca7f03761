// One physics step of a level at its busiest: 20 pieces on their pins, each a compound of 400
// boxes (a 20 x 20 grid; the collider generator gives 20 boxes per edge), all turning inside the
// board's outline, one of them dragged by a driven body on a second hinge. Goal: under 5 % of a
// 60 Hz frame (833 us) per step on one core, and no heap allocation per step once the scene is
// warm (Bullet's allocations are counted too, through its allocator hook).
//
// Argument pieces_collide: 0 is the level as played, pieces passing over each other (the layer
// matrix ignores Piece against Piece); 1 is a worst case for comparison, every piece jammed against
// its neighbours edge to edge, hundreds of box pairs in contact.
#include <benchmark/benchmark.h>

#include "engine/physics/physics.h"
#include "engine/runtime.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/bullet_alloc_counter.h"

using namespace engine;

namespace {

constexpr int kPieces = 20;
constexpr int kBoxesPerEdge = 20;

/// The level: pieces on a 5 x 4 grid, edge to edge, each pinned at its centre, inside the board's
/// outline, and the driven body hinged to piece 7.
struct Level {
    Runtime rt{std::make_unique<ManualClock>()};
    PhysicsWorld& world = PhysicsWorld::Get();
    std::vector<RigidBody*> pieces;
    RigidBody* mover = nullptr;
    int64_t step = 0;

    explicit Level(bool piecesCollide) {
        world.SetAutoSimulation(false);
        const int pieceLayer = Layers::Ensure("Piece");
        if (!piecesCollide) world.IgnoreLayerCollision(pieceLayer, pieceLayer);
        std::vector<BoxCompoundCollider::Box> boxes;
        const float cell = 1.0f / kBoxesPerEdge;
        for (int x = 0; x < kBoxesPerEdge; ++x)
            for (int y = 0; y < kBoxesPerEdge; ++y)
                boxes.push_back(
                    {{(x + 0.5f) * cell - 0.5f, (y + 0.5f) * cell - 0.5f, 0}, {cell, cell, 0.1f}});
        for (int i = 0; i < kPieces; ++i) {
            GameObject* piece = GameObject::Create("Piece");
            piece->SetLayer(pieceLayer);
            piece->transform()->SetPosition({float(i % 5), float(i / 5), 0});
            piece->AddComponent<BoxCompoundCollider>()->SetBoxes(boxes);
            auto* body = piece->AddComponent<RigidBody>();
            body->SetUseGravity(false);
            body->SetDrag(10);
            body->SetAngularDrag(10);
            body->SetConstraints(RigidbodyConstraints::FreezePositionZ);
            auto* pin = piece->AddComponent<HingeJoint>();
            pin->SetAxis({0, 0, 1});
            pin->SetEnableCollision(true);
            pieces.push_back(body);
        }
        GameObject* board = GameObject::Create("Board");
        board->AddComponent<PolygonCollider2D>()->SetPath(0, {{-1, -1}, {5, -1}, {5, 4}, {-1, 4}});
        GameObject* go = GameObject::Create("Mover");
        go->transform()->SetPosition({2.4f, 1.0f, -0.05f});
        mover = go->AddComponent<RigidBody>();
        mover->SetUseGravity(false);
        mover->SetDrag(10);
        auto* grab = go->AddComponent<HingeJoint>();
        grab->SetAxis({0, 0, 1});
        grab->SetConnectedBody(pieces[7]);
        for (int i = 0; i < 200; ++i) Step();  // warm: contacts and caches settle
    }

    /// Every piece pushed back and forth so none sleeps; the finger circles over piece 7.
    void Drive() {
        ++step;
        const float turn = (step / 25) % 2 ? 20.0f : -20.0f;
        for (RigidBody* b : pieces) b->AddTorque({0, 0, turn}, ForceMode::Acceleration);
        const float angle = 0.05f * float(step);
        const Vec3 finger{2 + 0.6f * std::cos(angle), 1 + 0.6f * std::sin(angle), -0.05f};
        mover->AddForce((finger - mover->Position()).Normalized() * 120, ForceMode::Acceleration);
    }
    void Step() {
        Drive();
        world.Simulate(Time::FixedDeltaTime());
    }
};

void BM_PhysicsStep(benchmark::State& state) {
    Level level(state.range(0) != 0);
    long long allocations = 0, steps = 0;
    for (auto _ : state) {
        level.Drive();
        const long long before = pinwood_test::Allocations();
        level.world.Simulate(Time::FixedDeltaTime());
        allocations += pinwood_test::Allocations() - before;
        ++steps;
    }
    state.counters["allocs_per_step"] = steps ? double(allocations) / double(steps) : 0.0;
    int awake = 0;
    for (RigidBody* b : FindObjectsOfType<RigidBody>()) awake += b->IsSleeping() ? 0 : 1;
    state.counters["awake_bodies"] = awake;
}
BENCHMARK(BM_PhysicsStep)->ArgName("pieces_collide")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The touch ray of a drag frame, against the pieces of the same level, as they move.
void BM_Raycast(benchmark::State& state) {
    Level level(false);
    const uint32_t pieces = Layers::GetMask({"Piece"});
    long long allocations = 0, casts = 0, hits = 0;
    float x = 0;
    for (auto _ : state) {
        x = x > 4 ? 0 : x + 0.01f;
        RaycastHit hit;
        const long long before = pinwood_test::Allocations();
        hits += Physics::Raycast({x, 1.5f, -10}, {0, 0, 1}, hit, 100, pieces) ? 1 : 0;
        allocations += pinwood_test::Allocations() - before;
        ++casts;
        if (casts % 16 == 0) {  // the pieces move on between rays
            state.PauseTiming();
            level.Step();
            state.ResumeTiming();
        }
    }
    state.counters["allocs_per_ray"] = casts ? double(allocations) / double(casts) : 0.0;
    state.counters["hit_ratio"] = casts ? double(hits) / double(casts) : 0.0;
}
BENCHMARK(BM_Raycast)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
