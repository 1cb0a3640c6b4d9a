#include "game_theme.h"

#include "glib_ptr.h"

extern "C" {
#include "theme_resource.h"
}

namespace hollowgate {

void use_game_theme() {
    // Stays registered for the life of the process, as GTK may load the
    // theme again whenever the desktop's settings change.
    hollowgate_theme_register_resource();
    g_setenv("GTK_THEME", kGameThemeName, FALSE);
}

void follow_desktop_theme(GdkScreen* screen) {
    // The desktop's theme as it is named at that moment: while GTK_THEME is
    // set, GTK loads nothing for a later change of the name.
    static bool following = false;
    if (following || g_strcmp0(g_getenv("GTK_THEME"), kGameThemeName) != 0) {
        return;
    }
    following = true;
    // Named as GTK itself would name it without GTK_THEME.
    gchar* setting = nullptr;
    gboolean prefer_dark = FALSE;
    g_object_get(gtk_settings_get_for_screen(screen), "gtk-theme-name", &setting,
                 "gtk-application-prefer-dark-theme", &prefer_dark, nullptr);
    const GCharPtr name(setting);
    // GTK keeps the named provider. GTK adds its own theme at the settings'
    // priority, so this one goes just above: over the game's theme, under the
    // player's own style sheet and the program's.
    GtkCssProvider* desktop = gtk_css_provider_get_named(name && *name ? name.get() : "Adwaita",
                                                         prefer_dark ? "dark" : nullptr);
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(desktop),
                                              GTK_STYLE_PROVIDER_PRIORITY_SETTINGS + 1);
}

}  // namespace hollowgate
