#include "engine_environment.h"

#include <glib.h>

#include "accessibility_bus.h"

namespace hollowgate {

void set_up_engine_environment() {
    // First: on X11 without a session bus, GLib starts one here, which
    // outlives the game. Started before the settings below, which are for
    // the engine alone, it takes none of them, nor does any service it
    // starts later.
    launch_session_bus();
    // The page is drawn in software, so the DMA-BUF renderer adds nothing but
    // its set-up (an EGL display in this process, about 40 ms of the start)
    // and the blank windows it gives on some drivers; the shared-memory path
    // draws the same picture.
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
    // GTK's own GL set-up loads the GL driver inside gtk_init (Mesa's, with
    // LLVM: about 100 ms of the start here) only to choose a window visual
    // for GL drawing, which this window never does: the engine draws the page
    // through its own display.
    g_setenv("GDK_GL", "disable", FALSE);
    // Without the DMA-BUF renderer (the player's setting read above) no
    // render node is used, yet the engine opens an EGL display in this
    // process only to find one (Mesa's driver and LLVM: about 20 MB of this
    // process's memory, spawning the web process later). Naming none spares
    // it. The engine hands the web process the same name as its render
    // device, which only buffers shared with a GPU (the DMA-BUF renderer) and
    // video would open; its display is the surfaceless one either way.
    if (g_strcmp0(g_getenv("WEBKIT_DISABLE_DMABUF_RENDERER"), "0") != 0) {
        g_setenv("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null", FALSE);
    }
}

}  // namespace hollowgate
