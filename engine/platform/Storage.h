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
    static std::string assetsDir();
    static void setAssetsDir(std::string dir);

    static std::optional<std::string> readText(const std::string& path);
    // False (and nothing replaced) when the write fails.
    static bool writeText(const std::string& path, const std::string& text);
    static bool exists(const std::string& path);
    static bool createDirectory(const std::string& path);
};

}  // namespace eng
