#include "profile_folders.h"

#include <glib.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace hollowgate {
namespace {

struct FolderCheck {
    bool usable = false;
    bool absent = false;  // nothing there at all: the sandbox's optional binds skip it
    std::string reason;
};

FolderCheck check_folder(const std::string& path, int access_mode, bool must_be_own) {
    if (path.empty() || path.front() != '/') return {.reason = "not an absolute path"};
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return {.absent = errno == ENOENT, .reason = std::strerror(errno)};
    }
    if (!S_ISDIR(info.st_mode)) return {.reason = "not a folder"};
    if (must_be_own && info.st_uid != geteuid()) return {.reason = "owned by another user"};
    if (access(path.c_str(), access_mode) != 0) return {.reason = std::strerror(errno)};
    return {.usable = true, .absent = false, .reason = {}};
}

std::string variable_or(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

std::string home_folder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    const passwd* entry = getpwuid(geteuid());
    return entry && entry->pw_dir ? entry->pw_dir : "/";
}

// Points the variable at a private folder under the temporary folder, made on
// first use and removed at exit, and returns it. Without a temporary folder
// the variable is dropped, so that its default applies.
std::string point_at_stand_in(const char* variable) {
    static std::string root;
    if (root.empty()) {
        gchar* made = g_dir_make_tmp("hollowgatedos-XXXXXX", nullptr);
        if (!made) {
            unsetenv(variable);
            return {};
        }
        root = made;
        g_free(made);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        });
    }
    std::string folder = root + "/" + variable;
    g_mkdir_with_parents(folder.c_str(), 0700);
    setenv(variable, folder.c_str(), 1);
    return folder;
}

// Makes the folder (and missing parents) private to the user; an existing
// one made more open by an earlier version is closed up.
FolderCheck make_private_folder(const std::string& path) {
    if (g_mkdir_with_parents(path.c_str(), 0700) != 0) return {.reason = std::strerror(errno)};
    FolderCheck check = check_folder(path, R_OK | W_OK | X_OK, true);
    if (check.usable) chmod(path.c_str(), 0700);
    return check;
}

void replace_if_unusable(const char* variable, const std::string& path, int access_mode) {
    const FolderCheck check = check_folder(path, access_mode, false);
    if (!check.usable && !check.absent) point_at_stand_in(variable);
}

std::string free_space_warning(const std::string& folder) {
    struct statvfs space {};
    if (statvfs(folder.c_str(), &space) != 0) return {};
    const unsigned long long free_bytes =
        static_cast<unsigned long long>(space.f_bavail) * space.f_frsize;
    if (free_bytes >= kMinimumFreeBytes) return {};
    return "hollowgatedos: only " + std::to_string(free_bytes / 1024) + " KiB free in " + folder +
           "; progress may not be kept";
}

}  // namespace

PreparedFolders prepare_profile_folders(std::string_view identifier) {
    // Everything the web engine writes (the record included) stays private.
    umask(077);

    // Read the whole environment first: a replaced HOME must not move the
    // record into a stand-in that is thrown away at exit.
    const std::string home = home_folder();
    const std::string config = variable_or("XDG_CONFIG_HOME", home + "/.config");
    const std::string data = variable_or("XDG_DATA_HOME", home + "/.local/share");
    const std::string cache = variable_or("XDG_CACHE_HOME", home + "/.cache");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");

    PreparedFolders prepared;
    const std::string app = std::string(identifier);
    const std::string data_folder = data + "/" + app;
    std::string cache_folder = cache + "/" + app;
    const FolderCheck data_check = make_private_folder(data_folder);
    const FolderCheck cache_check = make_private_folder(cache_folder);

    replace_if_unusable("HOME", home, R_OK | X_OK);
    replace_if_unusable("XDG_CONFIG_HOME", config, R_OK | X_OK);
    replace_if_unusable("XDG_DATA_HOME", data, R_OK | X_OK);
    replace_if_unusable("XDG_CACHE_HOME", cache, R_OK | W_OK | X_OK);
    if (!cache_check.usable) {
        // The engine's caches are disposable; the record does not depend on them.
        const std::string stand_in_cache = point_at_stand_in("XDG_CACHE_HOME");
        cache_folder = stand_in_cache.empty() ? "" : stand_in_cache + "/" + app;
        if (!cache_folder.empty()) g_mkdir_with_parents(cache_folder.c_str(), 0700);
    }
    if (runtime && !check_folder(runtime, R_OK | W_OK | X_OK, true).usable) {
        point_at_stand_in("XDG_RUNTIME_DIR");
    }

    if (!data_check.usable || cache_folder.empty()) {
        const std::string& reason = data_check.usable ? cache_check.reason : data_check.reason;
        prepared.warnings.push_back("hollowgatedos: cannot keep the saved record in " +
                                    data_folder + " (" + reason +
                                    "); progress will not be kept this time");
        return prepared;
    }
    if (std::string warning = free_space_warning(data_folder); !warning.empty()) {
        prepared.warnings.push_back(std::move(warning));
    }
    prepared.profile = ProfileFolders{.data = data_folder, .cache = cache_folder};
    return prepared;
}

}  // namespace hollowgate
