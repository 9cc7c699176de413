/*
 * tle_catalogue.cpp - one element set chosen out of a file of many, read
 * line by line.
 */
#include "tle_catalogue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "io/regular_file.h"
#include "omm_catalogue.h"

namespace tavri_run
{

namespace
{

/* Bytes read from the file at a time. */
constexpr std::size_t READ_BYTES = 64 * 1024;
/* Bytes of a file's beginning its encoding is told from. */
constexpr std::size_t OMM_HEAD_BYTES = 4096;

/* Lines of a descriptor, each cut as kept_line cuts it: memory stays
 * within READ_BYTES and one kept line, however long a line is. */
class KeptLines
{
  public:
    explicit KeptLines(int fd) : fd_(fd), buffer_(READ_BYTES) {}

    /* The next line; false at the end of the file, or with error set when
     * a read failed. */
    bool next(std::string &line, bool &longer, std::string &error)
    {
        for (;;) {
            if (at_ == end_) {
                const ssize_t got = read(fd_, buffer_.data(), buffer_.size());
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0) {
                    error = std::strerror(errno);
                    return false;
                }
                if (got == 0)
                    return open_ && end_line(line, longer);
                at_ = 0;
                end_ = static_cast<std::size_t>(got);
            }
            open_ = true;
            const char *from = buffer_.data() + at_;
            const void *nl = std::memchr(from, '\n', end_ - at_);
            const std::size_t length =
                nl ? static_cast<std::size_t>(static_cast<const char *>(nl) - from) : end_ - at_;
            add(std::string_view(from, length));
            at_ += nl ? length + 1 : length;
            if (nl)
                return end_line(line, longer);
        }
    }

  private:
    void add(std::string_view piece)
    {
        const std::size_t room = TLE_LINE_KEPT - std::min(line_.size(), TLE_LINE_KEPT);
        line_.append(piece.substr(0, room));
        if (piece.size() > room) {
            over_ = true;
            for (const char c : piece.substr(room))
                beyond_text_ += c != ' ';
            beyond_ends_in_cr_ = piece.back() == '\r';
        }
    }

    /* As kept_line cuts a line: the CR of a CR LF and the spaces at the
     * end are no text. */
    bool end_line(std::string &line, bool &longer)
    {
        if (!over_ && !line_.empty() && line_.back() == '\r')
            line_.pop_back();
        longer = over_ && beyond_text_ > (beyond_ends_in_cr_ ? 1u : 0u);
        if (!longer)
            line_.erase(line_.find_last_not_of(' ') + 1);
        line.swap(line_);
        line_.clear();
        open_ = over_ = beyond_ends_in_cr_ = false;
        beyond_text_ = 0;
        return true;
    }

    int fd_;
    std::vector<char> buffer_;
    std::size_t at_ = 0, end_ = 0;
    std::string line_;
    bool open_ = false;              /* a line begun */
    bool over_ = false;              /* it went on past TLE_LINE_KEPT bytes */
    std::size_t beyond_text_ = 0;    /* bytes other than spaces past them */
    bool beyond_ends_in_cr_ = false; /* the last byte past them a CR */
};

} // namespace

bool choose_element_set(const ElementSetLineSource &source, const std::string &label,
                        const std::string &selector, double run_epoch_unix,
                        ElementSetChoice &choice, std::string &error)
{
    ElementSetChooser chooser(label, selector, run_epoch_unix);
    ElementSetLines lines;
    std::string_view line;
    bool longer = false;
    ElementSet set;
    TleFault fault;
    while (!chooser.decided() && source(line, longer)) {
        ElementSetLines::Took took = lines.take(line, longer, set, fault);
        if (took == ElementSetLines::Took::fault && lines.line_begins_next_set()) {
            chooser.take(fault);
            took = lines.take(line, longer, set, fault);
        }
        if (took == ElementSetLines::Took::set)
            chooser.take(set);
        else if (took == ElementSetLines::Took::fault)
            chooser.take(fault);
    }
    if (!chooser.decided() && lines.finish(fault) == ElementSetLines::Took::fault)
        chooser.take(fault);
    return chooser.choose(choice, error);
}

namespace
{

/* The whole of a message file of size bytes; false with why. */
bool read_whole(int fd, std::size_t size, std::string &text, std::string &why)
{
    if (size > OMM_FILE_MOST) {
        why = "the file holds more than " + std::to_string(OMM_FILE_MOST >> 20) +
              " MB of orbit mean-elements messages";
        return false;
    }
    return read_open_file(fd, size, text, why);
}

} // namespace

bool choose_element_set_in_any_text(std::string_view text, const std::string &label,
                                    const std::string &selector, double run_epoch_unix,
                                    ElementSetChoice &choice, std::string &error)
{
    const ElementSetEncoding encoding = element_set_encoding(text.substr(0, OMM_HEAD_BYTES));
    if (encoding != ElementSetEncoding::two_line)
        return choose_omm_element_set(text, encoding, label, selector, run_epoch_unix, choice,
                                      error);
    return choose_element_set(text_lines(text), label, selector, run_epoch_unix, choice, error);
}

bool read_chosen_element_set(const std::string &path, const std::string &selector,
                             double run_epoch_unix, ElementSetChoice &choice, std::string &error)
{
    const int fd = open_regular_file(path, "element sets are read from a file", error);
    if (fd < 0)
        return false;
    /* The encoding from the first bytes; a message file is read whole. */
    std::string head(OMM_HEAD_BYTES, '\0'), why;
    ssize_t got;
    do
        got = pread(fd, head.data(), head.size(), 0);
    while (got < 0 && errno == EINTR);
    head.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    const ElementSetEncoding encoding = element_set_encoding(head);
    if (encoding != ElementSetEncoding::two_line) {
        struct stat info {
        };
        std::string text;
        const bool read = fstat(fd, &info) == 0 &&
                          read_whole(fd, static_cast<std::size_t>(info.st_size), text, why);
        close(fd);
        if (!read) {
            error = path + ": cannot read: " + (why.empty() ? std::strerror(errno) : why);
            return false;
        }
        return choose_omm_element_set(text, encoding, path, selector, run_epoch_unix, choice,
                                      error);
    }
    KeptLines reader(fd);
    std::string kept;
    const bool chosen = choose_element_set(
        [&](std::string_view &line, bool &longer) {
            if (!reader.next(kept, longer, why))
                return false;
            line = kept;
            return true;
        },
        path, selector, run_epoch_unix, choice, error);
    close(fd);
    if (!why.empty()) {
        error = path + ": cannot read: " + why;
        return false;
    }
    return chosen;
}

} // namespace tavri_run
