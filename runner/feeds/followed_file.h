/*
 * followed_file.h - a file followed by its name, as `tail -F` follows one:
 * at the end of what has been read, what became of the name is looked at.
 * The file may have been cut short (truncated), a new file may stand at
 * the name (replaced, as log rotation does), the name may be gone
 * (deleted), or a file may be there again after a deletion.  A file cut
 * short and written again up to or past the length read before one look
 * and the next cannot be told from one that grew (tail -F cannot either);
 * one written again up to that length only, with no byte read between two
 * looks, is told by its modification time.  A write sets the time before
 * it sets the size, so a new time at the old size is taken for a rewrite
 * only when the next look still finds it so: an append caught between the
 * two steps has grown by then.
 *
 * Only a regular file at the name is read: a FIFO would hold its opener
 * until a writer came, and a device (a link to /dev/zero) would be read
 * forever.  Such a file at the name is reported and passed over; so is one
 * that cannot be opened, which is tried again at each look until it can.
 */
#ifndef TAVRI_RUN_FOLLOWED_FILE_H
#define TAVRI_RUN_FOLLOWED_FILE_H

#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <string>

namespace tavri_run
{

/* How an attempt to open the file at a followed name went. */
enum class FollowedOpening {
    opened,     /* a regular file, open for reading */
    not_a_file, /* something else stands at the name (a directory, FIFO, device) */
    failed      /* a regular file, or nothing, that could not be opened */
};

/* Opens the file at path for following, never waiting (a FIFO put at the
 * name meanwhile is not waited on).  Given: path.  Returned: how it went,
 * fd the descriptor when opened, else error: "PATH is a character device,
 * not a telemetry file" (file_kind's words) or "PATH: cannot open: REASON". */
FollowedOpening open_followed_file(const std::string &path, int &fd, std::string &error);

class FollowedFile
{
  public:
    enum class Event {
        none,      /* the same file, not shorter than what was read */
        truncated, /* the same file, now shorter than what was read, or written
                      to since the last look without growing past it */
        replaced,  /* another file at the name */
        deleted,   /* no file at the name (reported once until one comes) */
        recreated  /* a file at the name again after a deletion */
    };

    explicit FollowedFile(std::string path) : path_(std::move(path)) {}
    const std::string &path() const { return path_; }

    /* The file open at descriptor fd is the one followed from now on. */
    void watch(int fd);

    /* True when the file open at descriptor fd is the one followed: a name
     * looked at and then opened may have been given back to it between
     * the two. */
    bool is_followed(int fd) const;

    /* The file now at the name cannot be followed (it is no regular file,
     * or it could not be opened): it is not told again until another takes
     * its place. */
    void pass_over();
    /* True when the last look found the file passed over at the name. */
    bool passed_at_name() const { return passed_at_name_; }

    /* Given: fd, the descriptor of the watched file, and offset, the bytes
     * read from it so far.  Returned: what became of the name since the
     * last look; size the watched file's size when truncated. */
    Event look(int fd, std::int64_t offset, std::int64_t &size);

  private:
    std::string path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool regular_ = false;
    bool gone_ = false;
    bool passed_ = false; /* a file at the name passed over: */
    bool passed_at_name_ = false;
    dev_t passed_device_ = 0;
    ino_t passed_inode_ = 0;
    mode_t passed_type_ = 0;
    /* The last look at the same file: its offset and modification time. */
    bool looked_ = false;
    std::int64_t looked_offset_ = 0;
    struct timespec looked_mtime_ {
    };
    bool time_changed_ = false; /* the last look found a new time at the same size */
};

/* The name of an event for the summary: "truncation", "replacement",
 * "deletion", "re-creation" (empty for none). */
const char *followed_event_name(FollowedFile::Event event);

} // namespace tavri_run

#endif
