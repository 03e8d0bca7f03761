#pragma once
// Fast reading of JSON text into the engine's JSON value: simdjson parses, the result is built as
// the nlohmann value the text would give (same types, same key order, the last of repeated keys
// winning in the place of the first). What simdjson refuses (numbers beyond 64 bits, a byte-order
// mark and the like) is parsed by nlohmann itself, so what is accepted and how it reads is
// nlohmann's; only the time differs (a level template reads about four times faster).

#include <string>
#include <string_view>

#include "engine/json.h"

namespace engine {

/// Parse `text` into `out`. False (out null, `error` saying why when given) when it is no JSON.
bool ParseJson(std::string_view text, Json& out, std::string* error = nullptr);

}  // namespace engine
