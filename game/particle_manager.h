#pragma once
// The particle manager: created by the game igniter with the other managers. It has no data and
// no behaviour of its own; it exists so that ParticleManager::Instance() finds it.

#include "game/scene_singleton.h"

namespace pinwood {

class ParticleManager : public SceneSingleton<ParticleManager> {};

}  // namespace pinwood
