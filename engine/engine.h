#pragma once
// The engine layer's core: scene objects with behaviours, scenes, time, routines, resources, the
// preference store, input, events and logging. It calls only the standard library, SQLite, stb and
// nlohmann::json; physics, rendering, tweens, UI and the debug panel are sub-layers built on it.

#include "engine/application.h"
#include "engine/event.h"
#include "engine/input.h"
#include "engine/json.h"
#include "engine/layers.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/player_prefs.h"
#include "engine/resources.h"
#include "engine/routine.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "engine/type_name.h"
