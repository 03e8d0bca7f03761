// Levels: "LevelData/{id}" (format in level.h) and "LevelSprites/{id}" (512 x 512 final picture,
// transparent outside the silhouette), for every id 0..kLevelCount-1.

#include <nlohmann/json.hpp>

#include "tools/levelgen/illustration.h"
#include "tools/levelgen/output.h"

namespace levelgen {

inline constexpr int kSpriteSize = 512;

void AddLevelJobs(Output& out, Jobs& jobs) {
    for (int id = 0; id < kLevelCount; ++id)
        jobs.push_back([&out, id] {
            const Level level = BuildLevel(id);
            out.Json("LevelData/" + std::to_string(id), LevelToJson(level));
            Canvas c(kSpriteSize, kSpriteSize);
            c.View(SpriteSquare(level));
            DrawIllustration(c, level);
            out.Png("LevelSprites/" + std::to_string(id), c);
        });
}

}  // namespace levelgen
