/*
 * Uses two generated headers at compile time and run time, so a build proves their constants work
 * as plain C++.
 */
#include "app.h"
#include "net.h"

#include <cstdio>

static_assert(cfg::net::Port > 0, "c++17 style constants are constant expressions");

int main() {
    std::printf("%s %d %s:%d\n", app::Title, app::Window::Width, cfg::net::Host, cfg::net::Port);
    return 0;
}
