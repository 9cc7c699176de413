/*
 * run_files.h - the files a run reads and writes, checked against each
 * other before anything is created: two outputs that are one file would
 * interleave, an output that is an input would destroy it.
 *
 * Files are compared by identity, not by spelling: an existing file by its
 * device and inode (so hard links, symbolic links and "./x" against "x"
 * all match), a file still to be created by its path with the symbolic
 * links of its existing part resolved.  Character devices (/dev/null, a
 * terminal) may serve several outputs.
 */
#ifndef TAVRI_RUN_RUN_FILES_H
#define TAVRI_RUN_RUN_FILES_H

#include <string>
#include <vector>

#include "command_line.h"

namespace tavri_run
{

struct NamedFile {
    std::string option; /* how the command line named it, e.g. "--out" */
    std::string path;
};

/* The inputs (--telemetry, --tle) and outputs (the rows of the output
 * table, run/output_table.h, --out-dir's files among them) of the
 * options. */
std::vector<NamedFile> run_inputs(const Options &options);
std::vector<NamedFile> run_outputs(const Options &options);

/* True when no two outputs are one file and no output is an input;
 * otherwise false with the first clash in error. */
bool check_distinct_files(const std::vector<NamedFile> &inputs,
                          const std::vector<NamedFile> &outputs, std::string &error);

/* The directory of --out-dir, made with the folders above it that are
 * missing; those made are removed again, when still empty, by undo (a run
 * refused before its first frame leaves nothing behind). */
class MadeDirectory
{
  public:
    /* False with "--out-dir: cannot create the directory 'DIR': REASON". */
    bool make(const std::string &dir, std::string &error);
    /* Removes the folders make created that are empty, the deepest first. */
    void undo();

  private:
    std::vector<std::string> made_; /* from the topmost one made down */
};

} // namespace tavri_run

#endif
