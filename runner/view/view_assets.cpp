/*
 * view_assets.cpp - the viewer's files, read once.
 */
#include "view_assets.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "io/install_layout.h"

namespace tavri_run
{

namespace
{

// Reads a fixed set of files into a map from request path to type and bytes, and answers lookups
// from that map alone. load() empties the map, fills it through add() and then enters the index
// page under the root paths. It stops at the first failure, leaving in the map what was read so
// far. find() matches the path exactly and hands out a pointer into the map, which the next load()
// makes invalid.
std::string content_type_of(const std::string &file)
{
    // Only the last extension counts and case matters: "a.min.js" gives ".js", while "A.JS" ends
    // as application/octet-stream.
    const std::string ext = std::filesystem::path(file).extension().string();
    if (ext == ".html")
        return "text/html; charset=utf-8";
    if (ext == ".js" || ext == ".mjs")
        return "text/javascript; charset=utf-8";
    if (ext == ".css")
        return "text/css; charset=utf-8";
    if (ext == ".json")
        return "application/json";
    if (ext == ".png")
        return "image/png";
    if (ext == ".svg")
        return "image/svg+xml";
    return "application/octet-stream";
}

/* A name made of letters, digits, '-', '_' and '.', not starting with a dot. */
bool plain_name(const std::string &name)
{
    if (name.empty() || name.front() == '.')
        return false;
    // isalnum() is undefined for negative values other than EOF, so a byte above 0x7F must be made
    // unsigned first where char is signed.
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
            return false;
    return true;
}

} // namespace

bool ViewAssets::add(const std::string &path, const std::string &file, std::string &error)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream body;
    if (in)
        body << in.rdbuf();
    // An empty file sets the fail bit on body, not on in, so it passes this test and is stored
    // with an empty body.
    if (!in || in.bad()) {
        error = file + ": cannot be read";
        return false;
    }
    assets_[path] = ViewAsset{content_type_of(file), body.str()};
    return true;
}

bool ViewAssets::load(const std::string &web_dir, const std::string &vendor_dir,
                      const std::string &scene_description, std::string &error)
{
    namespace fs = std::filesystem;
    assets_.clear();
    std::error_code ec;
    for (const fs::directory_entry &e : fs::directory_iterator(web_dir, ec)) {
        const std::string name = e.path().filename().string();
        // Subfolders and names that are not plain are skipped without an error; a plain file that
        // cannot be read fails the whole load.
        if (e.is_regular_file() && plain_name(name) &&
            !add("/app/" + name, e.path().string(), error))
            return false;
    }
    // A folder that cannot be opened yields an end iterator, so the loop above runs zero times and
    // the failure shows only in ec.
    if (ec) {
        error = web_dir + ": cannot be listed: " + ec.message();
        return false;
    }
    const std::string packages_hint = " (scripts/setup-deps.sh installs the npm packages)";
    for (const char *name :
         {"three.module.js", "OrbitControls.js", "topojson-client.js", "land-110m.json"})
        if (!add(std::string("/vendor/") + name, vendor_dir + "/" + name, error)) {
            error += packages_hint;
            return false;
        }
    if (!add("/scene.json", scene_description, error))
        return false;
    const auto index = assets_.find("/app/index.html");
    if (index == assets_.end()) {
        error = web_dir + "/index.html: missing";
        return false;
    }
    // Both root paths get copies of the entry. The iterator stays usable across these insertions
    // because std::map does not move its elements.
    assets_["/"] = index->second;
    assets_["/index.html"] = index->second;
    return true;
}

const ViewAsset *ViewAssets::find(const std::string &path) const
{
    const auto it = assets_.find(path);
    return it == assets_.end() ? nullptr : &it->second;
}

std::string default_web_dir()
{
    return data_file("web");
}

std::string default_vendor_dir()
{
    return data_file("vendor");
}

std::string default_scene_description()
{
    return data_file("scene_description.json");
}

} // namespace tavri_run
