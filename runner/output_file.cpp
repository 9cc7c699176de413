/*
 * output_file.cpp - buffered output files.
 */
#include "output_file.h"

#include <cerrno>
#include <cstring>

namespace
{
constexpr std::size_t BUFFER_SIZE = 1u << 20;
}

OutputFile::~OutputFile()
{
    close();
}

bool OutputFile::open(const std::string &path, std::string &error)
{
    close();
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        error = path + ": cannot create the file: " + std::strerror(errno);
        return false;
    }
    path_ = path;
    buffer_.assign(BUFFER_SIZE, '\0');
    used_ = 0;
    failed_ = false;
    return true;
}

void OutputFile::drain(std::size_t room)
{
    if (file_ != nullptr && used_ > 0 && std::fwrite(buffer_.data(), 1, used_, file_) != used_)
        failed_ = true;
    used_ = 0;
    if (buffer_.size() < room)
        buffer_.resize(room);
}

void OutputFile::write(std::string_view text)
{
    char *p = reserve(text.size());
    std::memcpy(p, text.data(), text.size());
    commit(p + text.size());
}

bool OutputFile::close()
{
    if (file_ == nullptr)
        return !failed_;
    drain(0);
    if (std::fclose(file_) != 0)
        failed_ = true;
    file_ = nullptr;
    return !failed_;
}
