/*
 * Both hooks return 0 at once, on one instance built at first use.
 */
#include "hart/engine/PlatformHooks.h"

namespace NavuHart {

PlatformHooks *PlatformHooks::instance()
{
    static PlatformHooks hooks;
    return &hooks;
}

int PlatformHooks::start()
{
    return 0;
}

int PlatformHooks::stop()
{
    return 0;
}

} // namespace NavuHart
