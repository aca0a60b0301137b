// A Wayland compositor that offers shared memory and nothing to show a window with, as a
// compositor without xdg-shell would:
//   bare-compositor SOCKET
// takes clients on SOCKET in $XDG_RUNTIME_DIR, says "ready" on stdout once it does, and runs
// until a signal ends it.
#include <wayland-server.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bare-compositor SOCKET\n");
    return 2;
  }
  wl_display* display = wl_display_create();
  if (display == nullptr || wl_display_add_socket(display, argv[1]) != 0 ||
      wl_display_init_shm(display) != 0) {
    std::fprintf(stderr, "bare-compositor: cannot take clients on %s\n", argv[1]);
    return 1;
  }
  std::puts("ready");
  std::fflush(stdout);
  wl_display_run(display);
  wl_display_destroy(display);
  return 0;
}
