#pragma once
// Vesk SDK core (vesk_core): the SDK's singletons and logger, storage keys and settings, device
// and text helpers, the request runner and the remote game configuration. Calls the engine, the
// platform layer, the wire records (sdk/wire: endpoint table, request and answer records) and the
// cipher (sdk/crypto); knows nothing of the game or of the SDK's other folders, which reach it
// through the hooks it offers (VeskGameConfig's providers).

#include "sdk/core/assertions.h"
#include "sdk/core/auto_scene_singleton.h"
#include "sdk/core/auto_singleton.h"
#include "sdk/core/constants.h"
#include "sdk/core/device_utils.h"
#include "sdk/core/engine_storage.h"
#include "sdk/core/game_config.h"
#include "sdk/core/http_paths.h"
#include "sdk/core/log.h"
#include "sdk/core/request_runner.h"
#include "sdk/core/routine_runner.h"
#include "sdk/core/settings.h"
#include "sdk/core/text.h"
#include "sdk/core/version.h"
#include "sdk/core/vesk_behaviour.h"
#include "sdk/wire/endpoints.h"
#include "sdk/wire/request_records.h"
#include "sdk/wire/stepback_records.h"
