// "UISprites/{Name}" for every sprite of ui_sprites.h.

#include "tools/levelgen/output.h"
#include "tools/levelgen/ui_sprites.h"

namespace levelgen {

void AddUiSpriteJobs(Output& out, Jobs& jobs) {
    for (const UiSprite& s : UiSprites())
        jobs.push_back([&out, &s] {
            Canvas c(s.width, s.height);
            s.paint(c);
            out.Png("UISprites/" + s.name, c);
        });
}

}  // namespace levelgen
