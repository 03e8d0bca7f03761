#pragma once
// Platform services: what the game and the SDK expect of the device they run on, one interface
// each, with the desktop implementation beside it and test doubles in fakes.h. May call the
// engine and system libraries (libcurl, sockets); never the SDK or the game.
//
//   platform::Device().DeviceId();                   // device facts
//   platform::Network().IsReachable();               // internet reachability
//   platform::RemoteConfigService().GetValue("sb");  // remote configuration
//   platform::Background().Start(url, data);         // fire-and-forget requests
//
// Each accessor returns the installed implementation, making the desktop one on first use;
// Install*() replaces it (tests, and the app when it wires command-line switches).

#include "platform/background_requests.h"
#include "platform/device_info.h"
#include "platform/reachability.h"
#include "platform/remote_config.h"
