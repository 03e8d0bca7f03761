#pragma once
// The SDK's version, as requests and analytics report it.

namespace vesk {

struct Version {
    static constexpr const char* Number = "3.1.0";
};

}  // namespace vesk
