#pragma once

#include <memory>

// "Once per user action" for things said or done by several steps of one action: first() is true
// for the first call in a pass of the event loop and false for later ones, until control is back
// in the loop that was running at that first call. A modal box opened by the action runs a loop of
// its own, which does not end the pass; the program's loop started after a first call made before
// it (while the window is built) does. Without an application object every call is the first.
class OncePerPass {
public:
    OncePerPass();
    bool first();

    struct Latch;

private:
    std::shared_ptr<Latch> m_latch;
};
