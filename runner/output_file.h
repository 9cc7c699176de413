/*
 * output_file.h - a file written through a large buffer of its own.
 */
#ifndef TAVRI_RUN_OUTPUT_FILE_H
#define TAVRI_RUN_OUTPUT_FILE_H

#include <cstddef>
#include <cstdio>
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

    /* Creates (or truncates) the file; false with a reason in error. */
    bool open(const std::string &path, std::string &error);
    bool is_open() const { return file_ != nullptr; }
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

    /* Writes out the buffer and closes; false when any write failed. */
    bool close();

  private:
    void drain(std::size_t room);

    std::FILE *file_ = nullptr;
    std::string path_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
};

#endif
