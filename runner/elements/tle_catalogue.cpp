/*
 * tle_catalogue.cpp - one element set chosen out of a file of many, read
 * line by line.
 */
#include "tle_catalogue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string_view>

#include "astro/utc_epoch.h"
#include "io/file_kind.h"
#include "omm_catalogue.h"

namespace tavri_run
{

namespace
{

/* Different catalog numbers a refusal lists, at most. */
constexpr std::size_t LISTED_NUMBERS = 10;
/* Bytes read from the file at a time. */
constexpr std::size_t READ_BYTES = 64 * 1024;
/* Bytes of a file's beginning its encoding is told from. */
constexpr std::size_t OMM_HEAD_BYTES = 4096;

std::string capitals(std::string_view s)
{
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return "";
    s = s.substr(first, s.find_last_not_of(' ') - first + 1);
    std::string out(s);
    for (char &c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string epoch_text(const ElementSet &set)
{
    return format_utc_epoch(static_cast<std::int64_t>(std::llround(set.epoch_unix * 1000.0)));
}

/* Where a set is in its file: "line L", or "record R" of a message. */
std::string set_place_text(const ElementSet &set)
{
    return set.record > 0 ? "record " + std::to_string(set.record)
                          : "line " + std::to_string(set.file_line);
}

} // namespace

ElementSetChooser::ElementSetChooser(std::string label, const std::string &selector,
                                     double run_epoch_unix)
    : label_(std::move(label)), run_epoch_(run_epoch_unix)
{
    const auto first = selector.find_first_not_of(' ');
    if (first != std::string::npos)
        shown_ = selector.substr(first, selector.find_last_not_of(' ') - first + 1);
    /* "NAME" in quotes: a name, even one that reads as a number. */
    const bool quoted = shown_.size() >= 2 && shown_.front() == '"' && shown_.back() == '"';
    wanted_ = capitals(quoted ? std::string_view(shown_).substr(1, shown_.size() - 2) : shown_);
    by_number_ = !quoted && read_catalog_number(shown_, number_);
}

bool ElementSetChooser::name_matches(const std::string &name) const
{
    return !name.empty() && !wanted_.empty() && capitals(name) == wanted_;
}

bool ElementSetChooser::decided() const
{
    return shown_.empty() && sets_seen_ > 0;
}

void ElementSetChooser::Track::take(const ElementSet &set, double run_epoch)
{
    ++matching;
    if (numbers.insert(set.catalog_number).second && listed.size() < LISTED_NUMBERS)
        listed.push_back(set.catalog_number);
    /* Of two sets equally near the run's start, the first in the file. */
    if (!have_best ||
        (set.catalog_number == best.catalog_number &&
         std::fabs(set.epoch_unix - run_epoch) < std::fabs(best.epoch_unix - run_epoch)))
        best = set;
    have_best = true;
}

void ElementSetChooser::Track::take(const TleFault &fault)
{
    if (!refused)
        refused = true, refusal = fault;
}

void ElementSetChooser::skip(const TleFault &fault)
{
    if (skipped_++ == 0 || fault.set_index < first_skipped_.set_index)
        first_skipped_ = fault;
}

void ElementSetChooser::take(const ElementSet &set)
{
    ++sets_seen_;
    if (shown_.empty()) {
        if (!named_.have_best && !named_.refused)
            named_.take(set, run_epoch_);
    } else if (by_number_ && set.catalog_number == number_) {
        numbered_.take(set, run_epoch_);
    } else if (name_matches(set.name)) {
        named_.take(set, run_epoch_);
    }
}

void ElementSetChooser::take(const TleFault &fault)
{
    ++sets_seen_;
    /* The first set, when it is the one asked for; a set of the name or
     * number asked for: the choice cannot be made without it. */
    if (shown_.empty()) {
        if (!named_.have_best)
            named_.take(fault);
        else
            skip(fault);
    } else if (by_number_ && fault.catalog_number == number_) {
        numbered_.take(fault);
    } else if (name_matches(fault.name)) {
        named_.take(fault);
    } else {
        skip(fault);
    }
}

bool ElementSetChooser::choose(ElementSetChoice &choice, std::string &error) const
{
    /* A number chooses by catalog number whenever a set has it. */
    const bool numbered = by_number_ && (numbered_.have_best || numbered_.refused);
    const Track &track = numbered ? numbered_ : named_;
    int skipped = skipped_;
    TleFault first_skipped = first_skipped_;
    if (numbered && named_.refused &&
        (skipped++ == 0 || named_.refusal.set_index < first_skipped.set_index))
        first_skipped = named_.refusal;
    const auto passed_over = [&](const char *what) {
        return std::to_string(skipped) + " malformed " + what + (skipped == 1 ? "" : "s") +
               " passed over, the first at " + tle_fault_place(first_skipped) + ": " +
               first_skipped.what;
    };
    if (track.refused) {
        error = tle_fault_text(label_, track.refusal);
        return false;
    }
    if (!track.have_best) {
        error = label_ + ": " +
                (sets_seen_ == 0 ? std::string("no element set in the file")
                                 : "no element set named or numbered '" + shown_ + "'");
        if (skipped > 0)
            error += " (" + passed_over("set") + ")";
        return false;
    }
    if (track.numbers.size() > 1) {
        std::string list;
        for (int n : track.listed)
            list += (list.empty() ? "" : ", ") + catalog_number_text(n);
        const int count = static_cast<int>(track.numbers.size());
        if (count > static_cast<int>(track.listed.size()))
            list +=
                " and " + std::to_string(count - static_cast<int>(track.listed.size())) + " more";
        error = label_ + ": '" + shown_ + "' names " + std::to_string(count) +
                " different satellites (catalog numbers " + list +
                "); choose one by its number with --satellite";
        return false;
    }
    choice = ElementSetChoice{};
    choice.set = track.best;
    choice.matching = track.matching;
    if (track.matching > 1)
        choice.note = "of " + std::to_string(track.matching) + " sets of catalog number " +
                      catalog_number_text(track.best.catalog_number) + ", the one of epoch " +
                      epoch_text(track.best) + " (" + set_place_text(track.best) +
                      ") is the nearest to the run's start";
    if (numbered && named_.have_best)
        choice.note += std::string(choice.note.empty() ? "" : "; ") + "the set named '" + shown_ +
                       "' (catalog number " + catalog_number_text(named_.best.catalog_number) +
                       ") is not taken: a number chooses by catalog number, --satellite '\"" +
                       shown_ + "\"' by name";
    if (skipped > 0)
        choice.warning = label_ + ": " + passed_over("element set");
    return true;
}

namespace
{

/* Opens path for reading when it is a regular file; -1 with error. */
int open_regular_file(const std::string &path, std::string &error)
{
    /* Not blocking: a FIFO opens at once, and is refused below. */
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = path + ": cannot open the file: " + std::strerror(errno);
        return -1;
    }
    struct stat info {
    };
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = path + " is " + file_kind(info.st_mode) +
                ", not a regular file: element sets are read from a file";
        close(fd);
        return -1;
    }
    return fd;
}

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
    text.resize(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = pread(fd, text.data() + done, size - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            why = std::strerror(errno);
            return false;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    text.resize(done);
    return true;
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
    const int fd = open_regular_file(path, error);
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
