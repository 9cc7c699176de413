/*
 * run_files.cpp - inputs and outputs compared by identity.
 */
#include "run_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "run/output_table.h"

namespace tavri_run
{

namespace
{

namespace fs = std::filesystem;

// Identity has two forms: a path that stat can reach is known by device and inode, any other by
// its resolved path. Only the fields of the form in use are filled, and exists tells which.
struct FileIdentity {
    bool exists = false;
    bool shareable = false; /* a character device */
    dev_t device = 0;
    ino_t inode = 0;
    std::string resolved; /* of a file still to be created */
};

/* Follows a dangling symbolic link to the path it would create. */
fs::path follow_dangling_links(fs::path p)
{
    // The limit ends a cycle of links, such as a -> b -> a; the path reached by then is returned
    // as it is.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec)))
            break;
        const fs::path target = fs::read_symlink(p, ec);
        if (ec)
            break;
        // A relative target counts from the folder of the link, not the working directory: out/a
        // -> b.csv gives out/b.csv.
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return p;
}

FileIdentity identity(const std::string &path)
{
    FileIdentity id;
    struct stat st;
    // stat follows links, so a symbolic or hard link gets the same device and inode as the file it
    // leads to.
    if (stat(path.c_str(), &st) == 0) {
        id.exists = true;
        id.shareable = S_ISCHR(st.st_mode);
        id.device = st.st_dev;
        id.inode = st.st_ino;
        return id;
    }
    std::error_code ec;
    const fs::path absolute = fs::absolute(follow_dangling_links(path), ec);
    // Resolves the part of the path that exists and normalizes the rest, so two spellings of one
    // future file compare equal.
    const fs::path resolved = fs::weakly_canonical(absolute, ec);
    id.resolved = (ec ? absolute.lexically_normal() : resolved).string();
    return id;
}

bool same_file(const FileIdentity &a, const FileIdentity &b)
{
    if (a.exists != b.exists)
        return false;
    // Character devices never match, even themselves, so several outputs may all go to /dev/null.
    if (a.exists)
        return a.device == b.device && a.inode == b.inode && !a.shareable;
    return a.resolved == b.resolved;
}

std::string named(const NamedFile &f)
{
    return f.option + " '" + f.path + "'";
}

/* How the command line named an output: by its own option, or by
 * --out-dir when the file is one of the directory's. */
NamedFile output(const Options &o, const char *option, const std::string &path,
                 const char *out_dir_name)
{
    if (!o.out_dir.empty()) {
        // "out" and "out/" both become "out/" before the file name is joined on.
        const std::string dir = o.out_dir.back() == '/' ? o.out_dir : o.out_dir + "/";
        if (path == dir + out_dir_name)
            return {std::string("--out-dir's ") + out_dir_name, path};
    }
    return {option, path};
}

} // namespace

std::vector<NamedFile> run_inputs(const Options &o)
{
    std::vector<NamedFile> list;
    /* "-" is standard input, no file of its own. */
    if (!o.telemetry.empty() && o.telemetry != "-")
        list.push_back({"--telemetry", o.telemetry});
    if (!o.tle.empty())
        list.push_back({"--tle", o.tle});
    if (!o.ephemeris.empty())
        list.push_back({"--ephemeris", o.ephemeris});
    if (!o.truth.empty())
        list.push_back({"--truth", o.truth});
    if (!o.attitude.empty())
        list.push_back({"--attitude", o.attitude});
    return list;
}

std::vector<NamedFile> run_outputs(const Options &o)
{
    std::vector<NamedFile> list;
    // Each row holds a pointer to a member of Options; an empty path there means the output was
    // not asked for.
    for (const OutputRow &row : output_table()) {
        const std::string &path = o.*row.path;
        if (path.empty())
            continue;
        list.push_back(row.out_dir_name != nullptr ? output(o, row.option, path, row.out_dir_name)
                                                   : NamedFile{row.option, path});
    }
    return list;
}

bool check_distinct_files(const std::vector<NamedFile> &inputs,
                          const std::vector<NamedFile> &outputs, std::string &error)
{
    std::vector<FileIdentity> in, out;
    for (const NamedFile &f : inputs)
        in.push_back(identity(f.path));
    for (const NamedFile &f : outputs)
        out.push_back(identity(f.path));
    // Each output is held against every input, then against the outputs before it, so each pair is
    // tested once. Inputs are not compared with each other: one file may be read under two
    // options.
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        for (std::size_t j = 0; j < inputs.size(); ++j)
            if (same_file(out[i], in[j])) {
                error = named(outputs[i]) + " is the input " + named(inputs[j]) +
                        ": writing it would destroy what the run reads";
                return false;
            }
        for (std::size_t j = 0; j < i; ++j)
            if (same_file(out[i], out[j])) {
                error = named(outputs[j]) + " and " + named(outputs[i]) +
                        " are one file: each output needs a file of its own";
                return false;
            }
    }
    return true;
}

bool MadeDirectory::make(const std::string &dir, std::string &error)
{
    /* The folders missing, from the deepest up to the first that exists. */
    std::vector<std::string> missing;
    std::error_code ec;
    // Must run before create_directories, after which new folders can't be told from old. With
    // only a present, a/b/c lists a/b/c, then a/b.
    for (fs::path p = fs::path(dir).lexically_normal(); !p.empty() && !fs::exists(p, ec);
         p = p.parent_path()) {
        // A trailing slash leaves an empty last name; skipping it keeps "out/" from being listed
        // as well as "out".
        if (p.has_filename())
            missing.push_back(p.string());
        if (p == p.parent_path())
            break;
    }
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        error = "--out-dir: cannot create the directory '" + dir + "'" +
                (ec ? ": " + ec.message() : "");
        // Creation may have failed halfway, so the list is stored, outermost first, for undo to
        // remove what was made.
        made_.assign(missing.rbegin(), missing.rend());
        undo();
        return false;
    }
    made_.assign(missing.rbegin(), missing.rend());
    return true;
}

void MadeDirectory::undo()
{
    // Deepest first, since a folder must be empty to go. One that holds files, or has been
    // replaced by a link, stays.
    for (auto p = made_.rbegin(); p != made_.rend(); ++p) {
        std::error_code ec;
        if (fs::is_directory(fs::symlink_status(*p, ec)) && fs::is_empty(*p, ec))
            fs::remove(*p, ec);
    }
    made_.clear();
}

} // namespace tavri_run
