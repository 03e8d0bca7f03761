#pragma once
// The SDK's start as far as analytics needs it, for as long as the SDK has no start-up chain of its
// own: one call, made by the app once the SDK settings are loaded, that the start-up chain will
// replace. Main thread only, with the engine runtime running (the resident objects it makes are
// scene objects that survive scene loads).

namespace vesk::analytics {

/// In order: the request runner's resident object, the configuration's built-in defaults
/// (VeskGameConfig::Init), the platform services pointed at the configured addresses, and the
/// analytics facade's Init (user record, transport, app-update, first-open and session-start
/// events). A second call in the same runtime changes nothing.
void StartAnalyticsBeforeStartupChain();

}  // namespace vesk::analytics
