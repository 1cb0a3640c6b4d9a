#pragma once
// Functions a preloaded library calls on to: the one it stands in front of,
// and GLib's and GTK's, looked up at run time so that the library links
// nothing but the C library.
#include <dlfcn.h>

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

template <typename Function>
Function glib(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}
