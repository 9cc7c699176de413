/*
 * output_file.h - a file written through a large buffer of its own.
 * Every write and the close are checked; the first failure is kept with
 * its reason, and what was written before it stays in the file.
 *
 * A file opened to be written behind hands each full buffer to a writer
 * thread of its own and goes on filling a second one, so that the
 * kernel's copying overlaps the work that makes the text.  The buffers and
 * the thread are made when the file is opened: writing allocates nothing.
 */
#ifndef TAVRI_RUN_OUTPUT_FILE_H
#define TAVRI_RUN_OUTPUT_FILE_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tavri_run
{

class OutputFile
{
  public:
    OutputFile() = default;
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    ~OutputFile();

    /* Creates (or truncates) the file; false with "PATH: cannot create the
     * file: REASON" in error (a FIFO that no process reads is refused at
     * once).  behind: full buffers are written by a thread of the file's
     * own; false with "PATH: cannot start the thread that writes the
     * file: REASON" when the system refuses it. */
    bool open(const std::string &path, std::string &error, bool behind = false);
    bool is_open() const { return fd_ >= 0; }
    const std::string &path() const { return path_; }

    /* Room for at least n more characters; write them at the pointer, then
     * commit the end of what was written. */
    char *reserve(std::size_t n)
    {
        if (buffer_.size() - used_ < n)
            drain(n);
        return buffer_.data() + used_;
    }
    void commit(const char *end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }
    void write(std::string_view text);

    /* Writes out the buffer and closes; false when any write or the close
     * failed.  errno then holds the reason of the first failure. */
    bool close();
    /* After a failure: its reason and how much of the file was written,
     * e.g. "No space left on device after 4096 bytes; the file is
     * incomplete". */
    std::string failure() const;
    /* After a failure: the line that says it (output_failure), for a file
     * holding what. */
    std::string failure_line(const std::string &what) const;

  private:
    void drain(std::size_t room);
    void write_out(const char *data, std::size_t size);
    void hand_over();
    void writer_loop();
    void stop_writer();
    void fail(int error);

    int fd_ = -1;
    std::string path_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    std::int64_t written_ = 0; /* bytes in the file */
    int first_error_ = 0;      /* errno of the first failure, 0: none */

    /* Writing behind: the buffer the writer thread has, and whether it
     * holds text not yet written.  While the thread runs, written_ and
     * first_error_ are the thread's, and are read only after it ends. */
    std::vector<char> handed_;
    std::size_t handed_used_ = 0;
    bool handed_full_ = false;
    bool stopping_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread writer_;
};

/* How an output that cannot be made is named: "PATH: cannot create the
 * file: REASON", for the errno error (0 is taken as EIO); ENXIO at a FIFO
 * says "it is a FIFO that no process reads". */
std::string creation_failure(const std::string &path, int error);

/* The one way an output that could not be written completely is named:
 * "PATH: writing WHAT failed: REASON after N bytes; the file is
 * incomplete".  Given: the file's path, what it holds ("the frame
 * values"), the errno of the first failure (0 is taken as EIO) and the
 * bytes that reached the file. */
std::string output_failure(const std::string &path, const std::string &what, int error,
                           std::int64_t written);

} // namespace tavri_run

#endif
