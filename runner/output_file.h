/*
 * output_file.h - a file written through a large buffer of its own.
 * Every write and the close are checked; the first failure is kept with
 * its reason, and what was written before it stays in the file.
 */
#ifndef TAVRI_RUN_OUTPUT_FILE_H
#define TAVRI_RUN_OUTPUT_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class OutputFile
{
  public:
    OutputFile() = default;
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    ~OutputFile();

    /* Creates (or truncates) the file; false with "PATH: cannot create the
     * file: REASON" in error. */
    bool open(const std::string &path, std::string &error);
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

  private:
    void drain(std::size_t room);
    void fail(int error);

    int fd_ = -1;
    std::string path_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    std::int64_t written_ = 0; /* bytes in the file */
    int first_error_ = 0;      /* errno of the first failure, 0: none */
};

#endif
