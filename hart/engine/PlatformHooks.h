#pragma once

namespace NavuHart {

// Process-wide hooks around the engine's start and stop; on this platform they do
// nothing and succeed.
class PlatformHooks {
public:
    static PlatformHooks *instance();
    int start();
    int stop();
};

} // namespace NavuHart
