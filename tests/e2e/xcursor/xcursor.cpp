// Prints the X server's current cursor picture as one line: width, height, hot spot and a hash of
// its pixels. Windows under test and the UI driver's reference windows show their cursors
// through Wine's X11 driver, so equal lines mean equal shapes, whichever process set them.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdint>
#include <cstdio>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xcursor: cannot open the display\n");
        return 2;
    }
    int event = 0, error = 0;
    if (!XFixesQueryExtension(display, &event, &error)) {
        std::fprintf(stderr, "xcursor: no XFIXES extension\n");
        return 2;
    }
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image) {
        std::fprintf(stderr, "xcursor: no cursor image\n");
        return 2;
    }
    std::uint64_t hash = 1469598103934665603ull; // FNV-1a over the ARGB pixels
    for (int i = 0; i < image->width * image->height; ++i) {
        hash ^= static_cast<std::uint32_t>(image->pixels[i]);
        hash *= 1099511628211ull;
    }
    std::printf("%d %d %d %d %016llx\n", image->width, image->height, image->xhot, image->yhot,
                static_cast<unsigned long long>(hash));
    XFree(image);
    XCloseDisplay(display);
    return 0;
}
