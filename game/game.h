#pragma once
// The game layer (game): the puzzle gameplay, its configuration and the player's progress, the
// game scene with its managers, and the autoplay bot. It may call the SDK, the platform layer and
// the engine (game -> sdk -> platform -> engine); never game/ui, which builds on it: the gameplay
// finds its screens through the screen registry (UIContext) by the kinds in game/screens.h.

// The loading scene, the game scene and its managers, each found as T::Instance().
#include "game/game_igniter.h"
#include "game/game_manager.h"
#include "game/game_scene.h"
#include "game/input_manager.h"
#include "game/level_manager.h"
#include "game/particle_manager.h"
#include "game/player_controller.h"
#include "game/scene_loader.h"
#include "game/scene_singleton.h"

// A level and what it is made of.
#include "game/board_actor.h"
#include "game/level_data.h"
#include "game/mover_actor.h"
#include "game/outline_actor.h"
#include "game/piece_actor.h"
#include "game/pin_actor.h"
#include "game/static_actor.h"
#include "game/transform_model.h"

// Camera, background, board collider and the hand cursor.
#include "game/background_actor.h"
#include "game/camera_controller.h"
#include "game/collider_creator.h"
#include "game/hand_cursor_view.h"

// Configuration, themes and progress.
#include "game/game_config.h"
#include "game/player_data.h"
#include "game/themes.h"

// Authored content: materials, described meshes, the template forms of the renderers, the
// component registry's names, the physics layers and template paths.
#include "game/components.h"
#include "game/game_layers.h"
#include "game/materials.h"
#include "game/mesh_description.h"
#include "game/template_mesh_renderer.h"
#include "game/template_particle_system.h"
#include "game/template_path.h"

// Shared helpers (Utility) and the vibration request.
#include "game/color_helpers.h"
#include "game/haptic.h"
#include "game/math_helpers.h"
#include "game/random.h"
#include "game/transform_helpers.h"

// Stand-ins for what later work provides (screens, analytics, the ads facade).
#include "game/screens.h"
#include "game/ui_context.h"

// The bot that plays levels through the real input path.
#include "game/autoplay.h"
