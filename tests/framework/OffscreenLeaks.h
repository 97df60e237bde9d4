#pragma once

// The offscreen platform plugin of Qt 5.15 never frees its screen objects;
// included once by each widget test so the leak check ignores them.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n";
}
