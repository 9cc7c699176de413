/*
 * view_assets.h - everything the viewer serves besides its stream: the
 * page (web/), three.js, the Natural Earth land outlines and
 * topojson-client (vendor/, copied from the project's npm packages), and
 * the scene description of the stand-in host, all from tavri-run's data
 * folder (io/install_layout.h).  All
 * are read into memory when the viewer starts; a request can reach only
 * the paths of this table, so no request names a file.
 */
#ifndef TAVRI_RUN_VIEW_ASSETS_H
#define TAVRI_RUN_VIEW_ASSETS_H

#include <map>
#include <string>

namespace tavri_run
{

struct ViewAsset {
    std::string content_type;
    std::string body;
};

class ViewAssets
{
  public:
    /* Reads the page from web_dir (its index.html as "/" and every file
     * with a plain name as "/app/NAME"), the browser code and land data
     * from vendor_dir (each as "/vendor/NAME") and the scene description
     * file.  False with the file and the reason in error. */
    bool load(const std::string &web_dir, const std::string &vendor_dir,
              const std::string &scene_description, std::string &error);
    /* The asset served at an (already decoded) request path, or null. */
    const ViewAsset *find(const std::string &path) const;
    std::size_t size() const { return assets_.size(); }

  private:
    bool add(const std::string &path, const std::string &file, std::string &error);
    std::map<std::string, ViewAsset> assets_;
};

/* web/, vendor/ and scene_description.json of the data folder. */
std::string default_web_dir();
std::string default_vendor_dir();
std::string default_scene_description();

} // namespace tavri_run

#endif
