// Templates as the game instantiates them: level templates and UI layouts (and any other object
// description) built in a running runtime with every component of the engine, the game, its UI and
// the consent screens registered, then run for a frame and destroyed. A text that is not a
// template, or fields of the wrong kind, are logged and skipped, never a crash.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/log.h"
#include "engine/object.h"
#include "engine/physics/physics.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "engine/ui/ui.h"
#include "fuzz/fuzz_runtime.h"
#include "fuzz/fuzz_support.h"
#include "game/components.h"
#include "game/ui/game_ui.h"
#include "sdk/consent/gdpr_ui.h"

namespace {

engine::Runtime* runtime = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    runtime = &pinwood_fuzz::StartRuntime("template");
    engine::UI::RegisterComponents();
    engine::Physics::RegisterComponents();
    pinwood::RegisterGameComponents();
    pinwood::RegisterUIComponents();
    vesk::RegisterConsentComponents();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const pinwood_fuzz::Input in(data, size);
    // As a template or layout file is read: malformed JSON is no template.
    const engine::Json description = engine::Json::parse(in.text, nullptr, false);
    if (description.is_discarded()) return 0;
    engine::GameObject* root = engine::Resources::Get().Instantiate(description, nullptr, "fuzz");
    runtime->StepFrame();
    if (root) engine::Destroy(root);
    runtime->StepFrame();
    return 0;
}
