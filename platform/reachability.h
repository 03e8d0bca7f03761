#pragma once
// Internet reachability: may the SDK's services be reached now, and by which means. The desktop
// implementation is DesktopReachability (platform/desktop_reachability.h).

#include <memory>
#include <string>

namespace platform {

class Reachability {
  public:
    virtual ~Reachability() = default;
    /// The internet is reachable by any means.
    virtual bool IsReachable() = 0;
    /// Reachable through a local-area network (Wi-Fi, Ethernet).
    virtual bool ViaLocalNetwork() = 0;
    /// Reachable through a carrier's data network.
    virtual bool ViaCarrier() = 0;
    /// The --offline switch: while on, nothing is reachable.
    virtual void SetForcedOffline(bool offline) = 0;
    /// What to probe: an http(s) URL whose host and port must accept a connection.
    virtual void SetProbeTarget(const std::string& url) = 0;
};

/// The installed reachability (a DesktopReachability unless replaced).
Reachability& Network();
/// Replace the installed implementation; null goes back to the desktop one.
void InstallNetwork(std::unique_ptr<Reachability> network);

}  // namespace platform
