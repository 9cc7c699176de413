/*
 * regular_file.h - input files read whole: element sets, ephemerides and
 * attitude ephemerides are read from regular files only, so that a
 * directory is named as such and a FIFO without a writer cannot hold the
 * run before its start.
 */
#ifndef TAVRI_RUN_REGULAR_FILE_H
#define TAVRI_RUN_REGULAR_FILE_H

#include <cstddef>
#include <string>

namespace tavri_run
{

/* Given: path, and the refusal's reason for a file of another kind
 * ("element sets are read from a file").
 * Returned: a descriptor open for reading (close-on-exec), or -1 with
 * error "PATH: cannot open the file: REASON" or "PATH is a directory, not
 * a regular file: element sets are read from a file".  A FIFO is opened
 * without blocking and refused like any other kind of file. */
int open_regular_file(const std::string &path, const char *reads, std::string &error);

/* Given: fd, open on a regular file of size bytes (fstat).  Returned: its
 * bytes from the start in text, up to size (fewer when it shrank); false
 * with the system's reason in why when a read failed. */
bool read_open_file(int fd, std::size_t size, std::string &text, std::string &why);

/* Given: path, the refusal's reason (as for open_regular_file) and the most
 * bytes it may hold.  Returned: the whole file in text; false with error
 * naming the path and the reason (not a regular file, cannot be opened or
 * read, or larger than most bytes). */
bool read_regular_file(const std::string &path, const char *reads, std::size_t most,
                       std::string &text, std::string &error);

} // namespace tavri_run

#endif
