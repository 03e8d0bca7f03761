/*
 * Connects renderers to the graphics service and turns a mesh into draw items. Enabling registers
 * the renderer and disabling removes it; in between, Collect adds one item per drawable submesh to
 * the list it is given, for either a shadow pass or a camera view.
 */
#include "engine/render/renderer.h"

#include "engine/render/draw_list.h"
#include "engine/render/graphics.h"

namespace engine {

void Renderer::OnEnable() {
    Graphics::Get().AddRenderer(this);
}

void Renderer::OnDisable() {
    // During tear-down the service may already be gone; don't make a new one then.
    if (Runtime* rt = Runtime::Current())
        if (Graphics* g = rt->FindService<Graphics>()) g->RemoveRenderer(this);
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    if (materials_.empty())
        materials_.push_back(std::move(m));
    else
        materials_[0] = std::move(m);
    // The new material belongs to others too, so the next GetMaterial must clone it again.
    ownsFirstMaterial_ = false;
}

std::shared_ptr<Material> MeshRenderer::GetMaterial() {
    if (materials_.empty()) return nullptr;
    if (!ownsFirstMaterial_ && materials_[0]) {
        materials_[0] = materials_[0]->Clone();
        ownsFirstMaterial_ = true;
    }
    return materials_[0];
}

Bounds MeshRenderer::WorldBounds() const {
    if (!mesh_) return Bounds(transform()->Position(), {});
    return mesh_->GetBounds().Transformed(transform()->LocalToWorldMatrix());
}

void MeshRenderer::Collect(DrawList& list) {
    if (!mesh_ || materials_.empty() || mesh_->VertexCount() == 0) return;
    const Mat4 model = transform()->LocalToWorldMatrix();
    const Bounds wb = mesh_->GetBounds().Transformed(model);
    if (list.shadowPass) {
        // A renderer that only receives still adds its box to the shadow bounds, but then leaves
        // without drawing.
        if (CastsShadows() || ReceivesShadows()) list.AddShadowBounds(wb);
        if (!CastsShadows()) return;
    } else if (!list.Visible(wb)) {
        return;
    }
    const float depth = list.DepthOf(wb.center);
    const int subs = mesh_->SubMeshCount();
    for (int s = 0; s < subs; ++s) {
        // With 2 materials and 4 submeshes, submeshes 0 to 3 use materials 0, 1, 1, 1.
        const std::shared_ptr<Material>& mat =
            materials_[std::min(static_cast<size_t>(s), materials_.size() - 1)];
        if (!mat || !mat->GetShader() || mesh_->Triangles(s).empty()) continue;
        // Transparent materials don't cast.
        if (list.shadowPass && mat->GetShader()->Desc().blend != BlendMode::Opaque) continue;
        DrawItem& item = list.items.emplace_back();
        item.kind = DrawItem::Kind::Mesh;
        item.renderer = this;
        // The item points at this renderer's own mesh and material pointers rather than holding
        // copies, so neither member may be changed or destroyed while the list is in use.
        item.mesh = &mesh_;
        item.submesh = s;
        item.material = &mat;
        item.model = model;
        item.queue = mat->GetRenderQueue();
        item.order = SortingOrder();
        item.depth = depth;
    }
}

}  // namespace engine
