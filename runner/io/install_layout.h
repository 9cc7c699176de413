/*
 * install_layout.h - where tavri-run finds the files it reads: its
 * plug-in module and its data folder (the viewer's page, the browser code,
 * the land outlines, the scene description).  Everything is found from
 * the folder of the running executable, never from a path fixed when it
 * was built, so an installed tree can be moved or unpacked anywhere:
 *
 *   installed:   PREFIX/bin/tavri-run
 *                PREFIX/lib/tavri/plugins/tavri_vendra.so
 *                PREFIX/share/tavri/{web/,vendor/,scene_description.json}
 *   build tree:  BUILD/tavri-run, BUILD/tavri_vendra.so, BUILD/share/tavri/
 *
 * (the lib/ and share/ parts as the build configured them, relative to
 * bin/).  The environment variable TAVRI_DATA_DIR, when set and not
 * empty, names the data folder instead.
 */
#ifndef TAVRI_RUN_INSTALL_LAYOUT_H
#define TAVRI_RUN_INSTALL_LAYOUT_H

#include <string>
#include <vector>

namespace tavri_run
{

/* The folder of the running executable (/proc/self/exe), or "" when it
 * cannot be read. */
std::string executable_dir();

/* The plug-in module's path: the first that exists of the installed
 * layout's and the build tree's, else the installed layout's. */
std::string default_plugin_module();

/* The data folder and how it was found. */
struct DataDir {
    std::string path;                  /* the folder chosen ("" if none) */
    bool found = false;                /* path exists as a folder */
    std::vector<std::string> searched; /* every folder looked at, in order */
};

/* TAVRI_DATA_DIR when set; else the first existing folder of: the
 * installed layout's share/tavri, then share/tavri in the executable's
 * own folder (the build tree's).  No other folder is looked at. */
DataDir find_data_dir();

/* DIR/relative within the data folder (the installed layout's when none
 * was found). */
std::string data_file(const std::string &relative);

/* A note for error messages: which folders were searched for the data
 * and how TAVRI_DATA_DIR overrides them. */
std::string data_dir_note();

} // namespace tavri_run

#endif
