/*
 * Prepares fixed level parts in two stages: SetUpComponents adds the missing physics parts, names
 * the material and sets the layer while authoring, and Awake puts the active configuration's
 * snapped material on the renderer if there is one.
 */
#include "game/static_actor.h"

#include "engine/layers.h"
#include "engine/physics/physics.h"
#include "engine/resources.h"
#include "game/game_igniter.h"
#include "game/template_mesh_renderer.h"

namespace pinwood {

void StaticActor::Awake() {
    if (GameConfig* config = ActiveGameConfig(); config && config->WoodSnappedMaterial)
        if (auto* r = GetComponent<engine::MeshRenderer>()) r->SetSharedMaterial(config->WoodSnappedMaterial);
}

void StaticActor::SetUpComponents() {
    engine::GameObject* go = gameObject();
    // A body that is already there keeps its own settings, so calling this again adds no second
    // one.
    if (!GetComponent<engine::RigidBody>()) {
        auto* body =
            static_cast<engine::RigidBody*>(go->AddComponent(engine::ComponentRegistry::Create("RigidBody")));
        body->SetIsKinematic(true);
        body->SetDrag(10);
        body->SetAngularDrag(10);
    }
    // The cast gives null for any other renderer type; the collider and the material are then
    // skipped, but the layer is still set.
    auto* r = dynamic_cast<TemplateMeshRenderer*>(GetComponent<engine::MeshRenderer>());
    if (!GetComponent<engine::MeshCollider>() && r && r->GetMesh()) {
        auto* mc = static_cast<engine::MeshCollider*>(
            go->AddComponent(engine::ComponentRegistry::Create("MeshCollider")));
        std::vector<int> tris;
        for (uint32_t i : r->GetMesh()->Triangles(0)) tris.push_back(int(i));
        mc->SetMesh(r->GetMesh()->Vertices(), tris);
    }
    // Passing the current description back rebuilds the same mesh, so that only the material path
    // changes, and Save will write it.
    if (r) r->Describe(r->MeshDescription(), "Materials/WoodSnapped");
    go->SetLayer(engine::Layers::NameToLayer("Snapped"));
}

}  // namespace pinwood
