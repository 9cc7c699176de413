/*
 * followed_file.cpp - what became of a followed file's name.
 */
#include "followed_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "io/file_kind.h"

namespace tavri_run
{

namespace
{

std::string not_a_file(const std::string &path, mode_t mode)
{
    return path + " is " + file_kind(mode) + ", not a telemetry file";
}

} // namespace

// On opened the caller owns fd and must close it. On the other two results fd is -1, nothing is
// left open and error says why.
FollowedOpening open_followed_file(const std::string &path, int &fd, std::string &error)
{
    fd = -1;
    struct stat info {
    };
    // Looked at before the open, so a directory or device is refused without being opened. If stat
    // itself fails, the open below goes ahead and reports the reason.
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        error = not_a_file(path, info.st_mode);
        return FollowedOpening::not_a_file;
    }
    /* O_NONBLOCK: should a FIFO take the name between the look and the
     * open, the open does not wait for its writer. */
    const int opened = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0) {
        error = path + ": cannot open: " + std::strerror(errno);
        return FollowedOpening::failed;
    }
    // The name may have changed hands since the stat above, so the descriptor itself is asked.
    if (fstat(opened, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = not_a_file(path, info.st_mode);
        close(opened);
        return FollowedOpening::not_a_file;
    }
    fd = opened;
    return FollowedOpening::opened;
}

// Makes the file open at fd the one followed and forgets what earlier looks found. If fstat fails,
// the former file stays the one followed.
void FollowedFile::watch(int fd)
{
    struct stat info {
    };
    if (fstat(fd, &info) != 0)
        return;
    device_ = info.st_dev;
    inode_ = info.st_ino;
    regular_ = S_ISREG(info.st_mode);
    gone_ = false;
    passed_ = false;
    looked_ = false;
    time_changed_ = false;
}

bool FollowedFile::is_followed(int fd) const
{
    struct stat info {
    };
    return fstat(fd, &info) == 0 && info.st_dev == device_ && info.st_ino == inode_;
}

// Marks the file now at the name, so that look gives none for it instead of reporting it at each
// call. With no file at the name, an earlier mark stays.
void FollowedFile::pass_over()
{
    struct stat at_name {
    };
    if (stat(path_.c_str(), &at_name) != 0)
        return;
    passed_ = true;
    passed_device_ = at_name.st_dev;
    passed_inode_ = at_name.st_ino;
    passed_type_ = at_name.st_mode & S_IFMT;
}

FollowedFile::Event FollowedFile::look(int fd, std::int64_t offset, std::int64_t &size)
{
    struct stat at_name {
    };
    passed_at_name_ = false;
    if (stat(path_.c_str(), &at_name) != 0) {
        if (gone_)
            return Event::none;
        // Reports a deletion once; later looks give none until something has the name again.
        gone_ = true;
        return Event::deleted;
    }
    // While fd is open its inode number cannot go to another file, so equal numbers mean the same
    // file.
    if (at_name.st_dev != device_ || at_name.st_ino != inode_) {
        /* The file passed over, unless its number was given to a file of
         * another kind since (a directory removed, a file made at once). */
        if (passed_ && at_name.st_dev == passed_device_ && at_name.st_ino == passed_inode_ &&
            (at_name.st_mode & S_IFMT) == passed_type_) {
            passed_at_name_ = true;
            return Event::none;
        }
        return gone_ ? Event::recreated : Event::replaced;
    }
    if (gone_) {
        /* The same file given its name back (a rename there and back). */
        gone_ = false;
        return Event::none;
    }
    struct stat open_file {
    };
    if (!regular_ || fstat(fd, &open_file) != 0)
        return Event::none;
    const bool same_size = looked_ && looked_offset_ == offset && open_file.st_size == offset;
    const bool new_time = same_size && (open_file.st_mtim.tv_sec != looked_mtime_.tv_sec ||
                                        open_file.st_mtim.tv_nsec != looked_mtime_.tv_nsec);
    // A new time at an unchanged size may be an append under way, so one more look decides. With
    // offset and size 100, a changed time gives none; if the next look finds the same time and
    // still 100, the file was rewritten in place, but 140 is plain growth.
    const bool rewritten = time_changed_ && same_size && !new_time;
    time_changed_ = new_time;
    looked_ = true;
    looked_offset_ = offset;
    looked_mtime_ = open_file.st_mtim;
    if (open_file.st_size >= offset && !rewritten)
        return Event::none;
    // Starts the comparison afresh, so one rewrite is not reported twice. size is set only for
    // this event.
    looked_ = false;
    time_changed_ = false;
    size = open_file.st_size;
    return Event::truncated;
}

const char *followed_event_name(FollowedFile::Event event)
{
    switch (event) {
    case FollowedFile::Event::truncated:
        return "truncation";
    case FollowedFile::Event::replaced:
        return "replacement";
    case FollowedFile::Event::deleted:
        return "deletion";
    case FollowedFile::Event::recreated:
        return "re-creation";
    case FollowedFile::Event::none:
        break;
    }
    return "";
}

} // namespace tavri_run
