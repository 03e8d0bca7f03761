#pragma once
// The engine's JSON value (target engine_json, header only): nlohmann's ordered_json, so records
// keep their keys in the order they were written; for the files the engine and the game read and
// write, that order is part of the format. Only the forward declaration: a file that builds or reads
// values includes <nlohmann/json.hpp> too. Tools that share the engine's file formats (levelgen)
// use this header alone, without linking the engine.

#include <nlohmann/json_fwd.hpp>

namespace engine {

using Json = nlohmann::ordered_json;

}  // namespace engine
