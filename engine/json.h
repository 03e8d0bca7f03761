#pragma once
// The engine's JSON value (target engine_json, header only): nlohmann's ordered_json, which keeps
// keys in the order they were written; that order is part of the files' format. Only the forward
// declaration: a file that builds or reads values includes <nlohmann/json.hpp> too. levelgen, which
// writes the engine's formats, uses this header without linking the engine.

#include <nlohmann/json_fwd.hpp>

namespace engine {

using Json = nlohmann::ordered_json;

}  // namespace engine
