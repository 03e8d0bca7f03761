/*
 * Names physics layers 8 to 10, which BuildGameScene then looks up by name.
 */
#include "game/game_layers.h"

#include "engine/layers.h"

namespace pinwood {

void DefineGameLayers() {
    engine::Layers::Define(8, "Piece");
    engine::Layers::Define(9, "Snapped");
    engine::Layers::Define(10, "HitPlane");
}

}  // namespace pinwood
