/*
 * tavri_host.h - the host side of the stand-in tavri scene host.
 *
 * libtavri serves the plug-in interface of tavri.h and, through this header,
 * lets a host program or a test drive it: publish shared data, build a
 * scene, load plug-in modules, run their frame functions, set the host
 * clock, and read back everything the plug-ins did (log entries, modified
 * notices, bracket faults, version texts, TVF_ExecuteCore calls).
 */
#ifndef TAVRI_HOST_H
#define TAVRI_HOST_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tavri.h"

namespace tavri_host
{

/* Clears every piece of host state: shared data, scene, installed functions,
 * plug-ins, log, notices, counters, versions; the clock goes back to
 * simulation at 0.0 and TVV_double_on to 0. */
void reset();

/* ---- Named shared data ------------------------------------------------ */
void publish_data(const std::string &name, void *record);
void withdraw_data(const std::string &name);
std::int64_t data_lookups(); /* calls of TVF_GetDataFromProcess */

/* ---- Scene -------------------------------------------------------------- */
/* Adds a node with every field 0 and returns its index. */
std::int32_t add_node(const std::string &name);
/* Node by index or name; null when there is none. */
TVS_NODE *node(std::int32_t index);
TVS_NODE *node(const std::string &name);
std::int64_t node_lookups(); /* calls of TVF_GetNodeID */

/* ---- Clock ------------------------------------------------------------- */
/* Simulation: TVF_GetSeconds returns exactly this value until set again. */
void set_seconds(double t);
/* Real time: TVF_GetSeconds follows a monotonic clock from this call on,
 * starting at the value it held. */
void use_real_time();

/* ---- Plug-ins ---------------------------------------------------------- */
struct LoadResult {
    bool loaded = false;     /* module opened and entry point found */
    std::int32_t status = 0; /* what the entry point returned */
    std::string error;       /* why it could not be loaded */
    TVS_PLUGIN *plugin = nullptr;
};
/* Opens the module at path, finds TVF_InitializePluginCB and calls it with a
 * TVS_PLUGIN record whose argv is path followed by options. */
LoadResult load_plugin(const std::string &path, const std::vector<std::string> &options);

/* Closes every module loaded, after clearing the frame functions and
 * versions they installed, so that a module loaded again starts from its
 * initial state.  True when every one has left the process (false when one
 * stays mapped, e.g. one that is also loaded elsewhere or may not be
 * unloaded). */
bool unload_plugins();

/* Frame functions installed with TVF_InstallPluginFunction. */
std::size_t installed_function_count();
/* Calls every installed frame function once, in the order installed. */
void run_frame();

/* ---- Scene modification ---------------------------------------------- */
struct ModifiedNotice {
    std::int32_t node;
    std::int32_t mask;
};
struct Counters {
    std::int64_t begin_calls = 0;          /* TVF_BgnModifyScene */
    std::int64_t end_calls = 0;            /* TVF_EndModifyScene */
    std::int64_t modified_calls = 0;       /* TVF_ModifiedNode */
    std::int64_t unbracketed_modified = 0; /* TVF_ModifiedNode outside a bracket */
    std::int64_t unbalanced_brackets = 0;  /* End without Bgn, Bgn inside a bracket,
                                              or a bracket on another scene */
    std::int64_t execute_core_calls = 0;   /* calls of the host's TVF_ExecuteCore */
};
const Counters &counters();
/* Depth of the open modify bracket (0 outside). */
int bracket_depth();
/* Recording of modified notices; on by default.  Counting goes on when off. */
void record_notices(bool on);
const std::vector<ModifiedNotice> &notices();
void clear_notices();

/* ---- Log ------------------------------------------------------------- */
enum class Level { status, warning };
struct LogEntry {
    Level level;
    std::string text;
    std::string file;
    std::int32_t line;
};
/* Recording of entries; on by default. */
void record_log(bool on);
const std::vector<LogEntry> &log_entries();
void clear_log();
/* Every entry also goes to the sink; the default sink writes it to stderr.
 * An empty function turns the sink off. */
void set_log_sink(std::function<void(const LogEntry &)> sink);
void default_log_sink(const LogEntry &entry);

/* ---- Version registry ------------------------------------------------- */
struct VersionEntry {
    TVS_PLUGIN *plugin;
    std::string version;
};
const std::vector<VersionEntry> &versions();

/* The frame functions the plug-ins installed, as the host keeps them:
 * module handle, function and selector, in the order installed. */
struct InstalledFunction {
    void *handle;
    void (*func)(void);
    std::int32_t selector;
};
const std::vector<InstalledFunction> &installed_functions();

} // namespace tavri_host

#endif /* TAVRI_HOST_H */
