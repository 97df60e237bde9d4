#pragma once

#include <memory>

// "Once per user action" for things said or done by several steps of one action: first() is true
// for the first call in a pass of the event loop and false for later ones, until control is back
// in the event loop. Without an application object every call is the first.
class OncePerPass {
public:
    OncePerPass();
    bool first();

private:
    std::shared_ptr<bool> m_set;
};
