/*
 * tavri_host.cpp - the stand-in tavri scene host library libtavri.
 */
#include "tavri_host.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>

namespace
{

// The pointers in argv point into the characters held by args, and the module keeps a pointer to
// plugin. Once load_plugin has filled a record, it must not be copied or moved, and args must not
// change.
struct PluginRecord {
    TVS_PLUGIN plugin{};
    std::vector<std::string> args;
    std::vector<char *> argv;
};

struct HostState {
    // The transparent std::less<> lets TVF_GetDataFromProcess search with a string_view, so a
    // lookup builds no std::string.
    std::map<std::string, void *, std::less<>> shared_data;
    std::int64_t data_lookups = 0;

    std::vector<TVS_NODE> nodes;
    // Runs parallel to nodes: entry i names node i. Anything that adds or removes a node must
    // change both vectors together.
    std::vector<std::string> node_names;
    TVS_SCENE scene{};
    std::int64_t node_lookups = 0;

    bool real_time = false;
    // In simulation this is the time itself; in real time it is the base to which the time since
    // real_time_origin is added.
    double seconds = 0.0;
    std::chrono::steady_clock::time_point real_time_origin{};

    std::vector<tavri_host::InstalledFunction> functions;
    std::vector<tavri_host::VersionEntry> versions;

    bool record_log = true;
    std::vector<tavri_host::LogEntry> log;
    std::function<void(const tavri_host::LogEntry &)> sink = tavri_host::default_log_sink;
};

/* What the modify bracket and the notices touch, once per frame and more:
 * constant-initialized, so that these calls check no one-time
 * construction. */
struct BracketState {
    tavri_host::Counters counters;
    int depth = 0;
    TVS_SCENE *bracket_scene = nullptr;
    bool record_notices = true;
    std::vector<tavri_host::ModifiedNotice> notices;
};
constinit BracketState bracket;

/* Every other host call starts here: inlined, so that a call costs the check of
 * the state's one-time construction and no call of its own. */
[[gnu::always_inline]] inline HostState &host()
{
    static HostState state;
    return state;
}

/* Plug-in records live as long as their module is loaded: it keeps its
 * pointer to them. */
std::deque<PluginRecord> &plugin_records()
{
    static std::deque<PluginRecord> records;
    return records;
}

void counting_execute_core()
{
    ++bracket.counters.execute_core_calls;
}

void add_log_entry(tavri_host::Level level, const char *text, const char *file, std::int32_t line)
{
    HostState &h = host();
    // With recording off and no sink, the call ends before any string is copied.
    if (!h.record_log && !h.sink)
        return;
    tavri_host::LogEntry entry{level, text ? text : "", file ? file : "", line};
    // The sink goes first because recording moves the entry's strings into the log.
    if (h.sink)
        h.sink(entry);
    if (h.record_log)
        h.log.push_back(std::move(entry));
}

// Republishes the node array to the plug-ins. A growing vector may move its storage, so every
// change in the number of nodes must be followed by this call, or node_list would point at freed
// memory.
void refresh_scene()
{
    HostState &h = host();
    h.scene.node_list = h.nodes.empty() ? nullptr : h.nodes.data();
    h.scene.num_nodes = static_cast<std::int32_t>(h.nodes.size());
}

} // namespace

extern "C" {

void (*TVF_ExecuteCore)(void) = counting_execute_core;
TVS_SCENE *TVV_scene = &host().scene;
std::int32_t TVV_double_on = 0;

void *TVF_GetDataFromProcess(const char *name)
{
    HostState &h = host();
    ++h.data_lookups;
    if (name == nullptr)
        return nullptr;
    auto it = h.shared_data.find(std::string_view(name));
    return it == h.shared_data.end() ? nullptr : it->second;
}

std::int32_t TVF_GetNodeID(const char *name)
{
    HostState &h = host();
    ++h.node_lookups;
    if (name == nullptr)
        return -1;
    // Names are not checked for duplicates when nodes are added; the lowest index wins here and in
    // node().
    for (std::size_t i = 0; i < h.node_names.size(); ++i)
        if (h.node_names[i] == name)
            return static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t TVF_RegisterPluginVersion(TVS_PLUGIN *plugin, const char *version)
{
    host().versions.push_back({plugin, version ? version : ""});
    return 0;
}

std::int32_t TVF_InstallPluginFunction(void *handle, void (*func)(void), std::int32_t selector)
{
    if (func == nullptr)
        return -1;
    host().functions.push_back({handle, func, selector});
    return 0;
}

double TVF_GetSeconds(void)
{
    HostState &h = host();
    if (!h.real_time)
        return h.seconds;
    // With a base of 12.5, a call 2 s after use_real_time returns 14.5.
    std::chrono::duration<double> since = std::chrono::steady_clock::now() - h.real_time_origin;
    return h.seconds + since.count();
}

void TVF_BgnModifyScene(TVS_SCENE *scene)
{
    BracketState &h = bracket;
    ++h.counters.begin_calls;
    // A fault is counted but the bracket still opens, so the matching End finds its level. Bgn,
    // Bgn, End, End on TVV_scene counts one fault and returns to depth 0.
    if (h.depth > 0 || scene != TVV_scene)
        ++h.counters.unbalanced_brackets;
    ++h.depth;
    h.bracket_scene = scene;
}

void TVF_EndModifyScene(TVS_SCENE *scene)
{
    BracketState &h = bracket;
    ++h.counters.end_calls;
    // An End on a scene other than that of the latest Bgn is counted and still closes one level;
    // an End at depth 0 is counted and returns, which keeps the depth from going negative.
    if (h.depth == 0 || scene != h.bracket_scene) {
        ++h.counters.unbalanced_brackets;
        if (h.depth == 0)
            return;
    }
    --h.depth;
}

void TVF_ModifiedNode(std::int32_t node, std::int32_t mask)
{
    BracketState &h = bracket;
    ++h.counters.modified_calls;
    if (h.depth == 0)
        ++h.counters.unbracketed_modified;
    // A notice given outside a bracket is recorded as well as counted.
    if (h.record_notices)
        h.notices.push_back({node, mask});
}

void TVF_LogStatusF(const char *text, const char *file, std::int32_t line)
{
    add_log_entry(tavri_host::Level::status, text, file, line);
}

void TVF_LogWarningF(const char *text, const char *file, std::int32_t line)
{
    add_log_entry(tavri_host::Level::warning, text, file, line);
}

} // extern "C"

namespace tavri_host
{

void reset()
{
    // Loaded modules and their PluginRecords are left in place here; unload_plugins releases them.
    HostState &h = host();
    h.shared_data.clear();
    h.data_lookups = 0;
    h.nodes.clear();
    h.node_names.clear();
    refresh_scene();
    h.node_lookups = 0;
    h.real_time = false;
    h.seconds = 0.0;
    h.functions.clear();
    h.versions.clear();
    bracket.counters = Counters{};
    bracket.depth = 0;
    bracket.bracket_scene = nullptr;
    bracket.record_notices = true;
    bracket.notices.clear();
    h.record_log = true;
    h.log.clear();
    h.sink = default_log_sink;
    // These three are writable globals that a host or plug-in can redirect, so their starting
    // values are put back.
    TVF_ExecuteCore = counting_execute_core;
    TVV_scene = &h.scene;
    TVV_double_on = 0;
}

void publish_data(const std::string &name, void *record)
{
    // Only the pointer is stored, replacing an earlier one of the same name. The caller keeps
    // ownership and must keep the record alive while it is published.
    host().shared_data[name] = record;
}
void withdraw_data(const std::string &name)
{
    host().shared_data.erase(name);
}
std::int64_t data_lookups()
{
    return host().data_lookups;
}

std::int32_t add_node(const std::string &name)
{
    HostState &h = host();
    h.nodes.push_back(TVS_NODE{});
    h.node_names.push_back(name);
    refresh_scene();
    return static_cast<std::int32_t>(h.nodes.size() - 1);
}

// The pointer holds only until the next add_node or reset, since either can release the array it
// points into.
TVS_NODE *node(std::int32_t index)
{
    HostState &h = host();
    if (index < 0 || static_cast<std::size_t>(index) >= h.nodes.size())
        return nullptr;
    return &h.nodes[static_cast<std::size_t>(index)];
}

TVS_NODE *node(const std::string &name)
{
    HostState &h = host();
    // This search leaves node_lookups alone, so a test's own access does not disturb the count of
    // plug-in lookups.
    for (std::size_t i = 0; i < h.node_names.size(); ++i)
        if (h.node_names[i] == name)
            return &h.nodes[i];
    return nullptr;
}

std::int64_t node_lookups()
{
    return host().node_lookups;
}

void set_seconds(double t)
{
    HostState &h = host();
    h.real_time = false;
    h.seconds = t;
}

void use_real_time()
{
    HostState &h = host();
    // The clock is read under the old mode before the origin moves, so time goes on without a
    // jump, also when real time was already on.
    h.seconds = TVF_GetSeconds();
    h.real_time = true;
    h.real_time_origin = std::chrono::steady_clock::now();
}

LoadResult load_plugin(const std::string &path, const std::vector<std::string> &options)
{
    LoadResult result;
    // RTLD_NOW makes unresolved symbols fail here, where the error can be reported, and not in the
    // middle of a frame.
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char *why = dlerror();
        result.error =
            "cannot load plug-in module '" + path + "': " + (why ? why : "unknown error");
        return result;
    }
    dlerror();
    void *entry = dlsym(handle, "TVF_InitializePluginCB");
    if (entry == nullptr) {
        result.error = "plug-in module '" + path + "' has no entry point TVF_InitializePluginCB";
        dlclose(handle);
        return result;
    }

    // The record is built in its final place in the deque, whose emplace_back does not move
    // existing elements, so earlier plug-ins' pointers stay good.
    PluginRecord &record = plugin_records().emplace_back();
    record.args.push_back(path);
    record.args.insert(record.args.end(), options.begin(), options.end());
    // Runs only after args is complete: a later insertion could move the strings and leave argv
    // dangling.
    for (std::string &arg : record.args)
        record.argv.push_back(arg.data());
    // The closing null is not counted in argc: a path with two options gives argc 3 and argv[3]
    // null.
    record.argv.push_back(nullptr);
    record.plugin.handle = handle;
    record.plugin.argc = static_cast<std::int32_t>(record.args.size());
    record.plugin.argv = record.argv.data();

    auto initialize = reinterpret_cast<TVF_InitializePluginFunc>(entry);
    // Loaded stays true even if the entry point reports a failure; that shows only in status.
    result.loaded = true;
    result.plugin = &record.plugin;
    result.status = initialize(&record.plugin);
    return result;
}

bool unload_plugins()
{
    HostState &h = host();
    // The function pointers lead into module code, so they must go before the modules are closed.
    h.functions.clear();
    h.versions.clear();
    std::vector<std::string> paths;
    for (PluginRecord &record : plugin_records()) {
        paths.push_back(record.args.front());
        dlclose(record.plugin.handle);
    }
    // Cleared only after every dlclose, because code that runs while a module unloads may still
    // use its record.
    plugin_records().clear();
    bool gone = true;
    // RTLD_NOLOAD loads nothing and yields a handle only if the module is still resident. That
    // handle adds a reference, which the dlclose below gives back.
    for (const std::string &path : paths)
        if (void *still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            dlclose(still);
            gone = false;
        }
    return gone;
}

std::size_t installed_function_count()
{
    return host().functions.size();
}

void run_frame()
{
    // A frame function must not install another or call reset, as changing the vector would
    // invalidate this loop.
    for (const InstalledFunction &f : host().functions)
        f.func();
}

const Counters &counters()
{
    // The reference shows live values; copy the struct to compare counts before and after a step.
    return bracket.counters;
}
int bracket_depth()
{
    return bracket.depth;
}
void record_notices(bool on)
{
    bracket.record_notices = on;
}
const std::vector<ModifiedNotice> &notices()
{
    return bracket.notices;
}
void clear_notices()
{
    bracket.notices.clear();
}

void record_log(bool on)
{
    host().record_log = on;
}
const std::vector<LogEntry> &log_entries()
{
    return host().log;
}
void clear_log()
{
    host().log.clear();
}
void set_log_sink(std::function<void(const LogEntry &)> sink)
{
    host().sink = std::move(sink);
}

void default_log_sink(const LogEntry &entry)
{
    // A newline is added only where the text lacks one; the empty test must precede back(), which
    // is undefined on an empty string.
    std::fprintf(stderr, "[tavri %s] %s:%d: %s%s",
                 entry.level == Level::status ? "status" : "warning", entry.file.c_str(),
                 entry.line, entry.text.c_str(),
                 (!entry.text.empty() && entry.text.back() == '\n') ? "" : "\n");
}

const std::vector<VersionEntry> &versions()
{
    return host().versions;
}
const std::vector<InstalledFunction> &installed_functions()
{
    return host().functions;
}

} // namespace tavri_host
