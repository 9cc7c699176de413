/*
 * install_layout.cpp - finding the plug-in module and the data folder
 * from the executable's own folder.
 */
#include "install_layout.h"

#include <cstdlib>
#include <filesystem>

namespace tavri_run
{

#ifndef TAVRI_PLUGIN_DIR_FROM_BIN
#error "TAVRI_PLUGIN_DIR_FROM_BIN must give the plug-in folder relative to bin/"
#endif
#ifndef TAVRI_DATA_DIR_FROM_BIN
#error "TAVRI_DATA_DIR_FROM_BIN must give the data folder relative to bin/"
#endif

namespace
{

namespace fs = std::filesystem;

// Resolves paths from the running executable's folder on each call, with nothing cached.
// executable_dir feeds both the plug-in lookup and data_candidates, whose list find_data_dir
// probes in order; data_file and data_dir_note each repeat that search. A failed search raises no
// error: a path still comes back, and for the data folder only found tells the difference.
const char *const PLUGIN_MODULE = "tavri_vendra.so";

bool is_dir(const fs::path &p)
{
    // With an error_code, a path that cannot be examined counts as false instead of throwing.
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool is_file(const fs::path &p)
{
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

/* The folders that may hold the data, in the order they are tried: the
 * installed layout's (share/tavri beside bin/), then the build tree's
 * (share/tavri in the executable's own folder).  No other place is looked
 * at, so a tree without its data never takes another tree's. */
std::vector<fs::path> data_candidates(const std::string &exe_dir)
{
    std::vector<fs::path> dirs;
    if (exe_dir.empty())
        return dirs;
    const fs::path bin = exe_dir;
    dirs.push_back((bin / TAVRI_DATA_DIR_FROM_BIN).lexically_normal());
    const fs::path build_tree = (bin / "share" / "tavri").lexically_normal();
    if (build_tree != dirs.front())
        dirs.push_back(build_tree);
    return dirs;
}

} // namespace

std::string executable_dir()
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.parent_path().string();
}

std::string default_plugin_module()
{
    const std::string exe_dir = executable_dir();
    if (exe_dir.empty())
        return PLUGIN_MODULE;
    const fs::path installed =
        (fs::path(exe_dir) / TAVRI_PLUGIN_DIR_FROM_BIN / PLUGIN_MODULE).lexically_normal();
    const fs::path build_tree = fs::path(exe_dir) / PLUGIN_MODULE;
    // The installed path wins when both exist, and is also returned when neither does.
    if (!is_file(installed) && is_file(build_tree))
        return build_tree.string();
    return installed.string();
}

DataDir find_data_dir()
{
    DataDir d;
    const char *given = std::getenv("TAVRI_DATA_DIR");
    if (given != nullptr && given[0] != '\0') {
        d.path = given;
        d.searched.push_back(d.path);
        // A folder named by the environment is final: if it is missing, no other is tried.
        d.found = is_dir(d.path);
        return d;
    }
    for (const fs::path &dir : data_candidates(executable_dir())) {
        d.searched.push_back(dir.string());
        if (is_dir(dir)) {
            d.path = dir.string();
            d.found = true;
            return d;
        }
    }
    // The path is filled in although found stays false, so callers can name the expected place.
    if (!d.searched.empty())
        d.path = d.searched.front();
    return d;
}

std::string data_file(const std::string &relative)
{
    const DataDir d = find_data_dir();
    // If the executable's folder is unknown, d.path is empty and the result is relative to the
    // working directory.
    return (fs::path(d.path) / relative).string();
}

std::string data_dir_note()
{
    const DataDir d = find_data_dir();
    const char *given = std::getenv("TAVRI_DATA_DIR");
    if (given != nullptr && given[0] != '\0')
        return "data folder from TAVRI_DATA_DIR: " + d.path +
               (d.found ? "" : ", which does not exist");
    std::string note = "data folder searched in: ";
    for (std::size_t i = 0; i < d.searched.size(); ++i)
        note += (i ? ", " : "") + d.searched[i];
    if (d.searched.empty())
        note += "(the executable's folder is unknown)";
    note += d.found ? "; used " + d.path : "; none exists (TAVRI_DATA_DIR names another)";
    return note;
}

} // namespace tavri_run
