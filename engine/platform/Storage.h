#pragma once
// Files: the persistent per-app data folder and the read-only assets folder.
// Writes replace the whole file atomically (temporary file in the same
// folder, flushed, renamed over the old one), so an interrupted save leaves
// the previous file whole.
#include <optional>
#include <string>

namespace eng {

struct Storage {
    // The data folder: --data-dir, else TALVO_DATA_DIR, else the platform's
    // per-app folder (set by the backend), else ./data.
    static std::string dataDir();
    static void setDataDir(std::string dir);
    static void setPlatformDataDir(std::string dir);
    // The read-only assets: what setAssetsDir gave, else the folder found
    // from this executable's own path.
    static std::string assetsDir();
    static void setAssetsDir(std::string dir);
    // The assets for an executable in `exeDir`: <exeDir>/../share/talvo when
    // it holds them (installed); the source folder's assets when `exeDir` is
    // in the build tree; else the installed path all the same, so a failed
    // load names the folder that was looked in.
    static std::string locateAssets(const std::string& exeDir);

    static std::optional<std::string> readText(const std::string& path);
    // False (and nothing replaced) when the write fails.
    static bool writeText(const std::string& path, const std::string& text);
    static bool exists(const std::string& path);
    static bool createDirectory(const std::string& path);
};

}  // namespace eng
