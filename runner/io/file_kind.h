/*
 * file_kind.h - the kind of a file that is not a regular one, for messages.
 */
#ifndef TAVRI_RUN_FILE_KIND_H
#define TAVRI_RUN_FILE_KIND_H

#include <sys/types.h>

namespace tavri_run
{

/* "a pipe (FIFO)", "a character device", "a block device", "a socket",
 * "a directory", or "not a regular file", for the st_mode of stat(2). */
const char *file_kind(mode_t mode);

} // namespace tavri_run

#endif
