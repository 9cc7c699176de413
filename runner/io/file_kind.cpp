/*
 * file_kind.cpp - naming the kind of a file.
 */
#include "file_kind.h"

#include <sys/stat.h>

namespace tavri_run
{

// Maps the mode's type bits to a static string the caller must not free; a regular file or
// symbolic link gets the last text.
const char *file_kind(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a pipe (FIFO)";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISDIR(mode))
        return "a directory";
    return "not a regular file";
}

} // namespace tavri_run
