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

namespace
{

/* Different catalog numbers a refusal lists, at most. */
constexpr std::size_t LISTED_NUMBERS = 10;
/* Bytes read from the file at a time. */
constexpr std::size_t READ_BYTES = 64 * 1024;

// Trims and upper-cases in one go, so that selector and set names are compared in the same form.
// Spaces alone are trimmed, not tabs, and a string of spaces gives an empty one, which as a
// selector means no selector at all.
std::string capitals(std::string_view s)
{
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return "";
    s = s.substr(first, s.find_last_not_of(' ') - first + 1);
    std::string out(s);
    // std::toupper is undefined for negative values other than EOF, so the byte goes through
    // unsigned char first.
    for (char &c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The epoch is held in seconds and the formatter takes milliseconds; rounding rather than
// truncating keeps a binary fraction just below a whole millisecond from printing one too low.
std::string epoch_text(const ElementSet &set)
{
    return format_utc_epoch(static_cast<std::int64_t>(std::llround(set.epoch_unix * 1000.0)));
}

} // namespace

// Keeps the selector in two forms: shown_ as typed, for messages, and wanted_ in capitals, for
// comparing. An empty wanted_ is what the other methods test for "take the first set".
ElementSetChooser::ElementSetChooser(std::string label, const std::string &selector,
                                     double run_epoch_unix)
    : label_(std::move(label)), wanted_(capitals(selector)), run_epoch_(run_epoch_unix)
{
    const auto first = selector.find_first_not_of(' ');
    if (first != std::string::npos)
        shown_ = selector.substr(first, selector.find_last_not_of(' ') - first + 1);
    // Nine digits at most keep std::stoi within an int: 999999999 fits, while ten digits could
    // overflow and throw. A longer run of digits is still compared as a name.
    by_number_ = !wanted_.empty() && wanted_.size() <= 9 &&
                 wanted_.find_first_not_of("0123456789") == std::string::npos;
    if (by_number_)
        number_ = std::stoi(wanted_);
}

// A selector of digits is tried as a catalog number first and then as a name, so a satellite whose
// name is a number can still be found. An unnamed set can match by number alone.
bool ElementSetChooser::matches(const std::string &name, int catalog_number) const
{
    if (by_number_ && catalog_number == number_)
        return true;
    return !name.empty() && capitals(name) == wanted_;
}

bool ElementSetChooser::decided() const
{
    // A malformed set counts in sets_seen_ too, so without a selector the first set settles the
    // matter whether it was good or refused. With a selector this stays false and the file is read
    // to its end, since a nearer epoch may still follow.
    return wanted_.empty() && sets_seen_ > 0;
}

void ElementSetChooser::take(const ElementSet &set)
{
    ++sets_seen_;
    // After a refusal nothing more is weighed. Without a selector whatever follows the first set
    // is ignored; with one, sets that do not match are.
    if (refused_ || (wanted_.empty() ? have_best_ : !matches(set.name, set.catalog_number)))
        return;
    ++matching_;
    // The first match fixes the catalog number that later sets must share to replace it.
    if (!have_best_) {
        have_best_ = true;
        best_ = set;
        numbers_.push_back(set.catalog_number);
        number_count_ = 1;
        return;
    }
    bool known = false;
    for (int n : numbers_)
        known = known || n == set.catalog_number;
    if (!known && set.catalog_number != best_.catalog_number) {
        ++number_count_;
        if (numbers_.size() < LISTED_NUMBERS)
            numbers_.push_back(set.catalog_number);
    }
    // Distance counts in both directions from the run's start. The comparison is strict, so of two
    // sets equally far off the earlier in the file stays: with the start at 1000 s, a set of epoch
    // 900 is not replaced by one of 1100, but is by one of 1050.
    if (set.catalog_number == best_.catalog_number &&
        std::fabs(set.epoch_unix - run_epoch_) < std::fabs(best_.epoch_unix - run_epoch_))
        best_ = set;
}

void ElementSetChooser::take(const TleFault &fault)
{
    ++sets_seen_;
    if (refused_)
        return;
    /* The first set, when it is the one asked for; a set of the name or
     * number asked for: the choice cannot be made without it. */
    const bool could_be_chosen =
        wanted_.empty() ? !have_best_ : matches(fault.name, fault.catalog_number);
    if (could_be_chosen) {
        refused_ = true;
        refusal_ = fault;
        return;
    }
    // The count goes up for each set passed over, but the details are kept for the first alone,
    // which is what the messages quote.
    if (skipped_++ == 0)
        first_skipped_ = fault;
}

// Tests the outcomes in order: a refusal outranks a good match, then no match, then a name shared
// by several satellites. choice is written only on success, so a caller's value survives a false
// return.
bool ElementSetChooser::choose(ElementSetChoice &choice, std::string &error) const
{
    if (refused_) {
        error = tle_fault_text(label_, refusal_);
        return false;
    }
    if (!have_best_) {
        error = label_ + ": " +
                (sets_seen_ == 0 ? std::string("no element set in the file")
                                 : "no element set named or numbered '" + shown_ + "'");
        if (skipped_ > 0)
            error += " (" + std::to_string(skipped_) + " malformed set" +
                     (skipped_ == 1 ? "" : "s") + " passed over, the first at line " +
                     std::to_string(first_skipped_.line) + ", column " +
                     std::to_string(first_skipped_.column) + ": " + first_skipped_.what + ")";
        return false;
    }
    if (number_count_ > 1) {
        std::string list;
        for (int n : numbers_)
            list += (list.empty() ? "" : ", ") + std::to_string(n);
        if (number_count_ > static_cast<int>(numbers_.size()))
            list += " and " + std::to_string(number_count_ - static_cast<int>(numbers_.size())) +
                    " more";
        error = label_ + ": '" + shown_ + "' names " + std::to_string(number_count_) +
                " different satellites (catalog numbers " + list +
                "); choose one by its number with --satellite";
        return false;
    }
    // Starting from a fresh value clears any note or warning left from an earlier use of the same
    // object.
    choice = ElementSetChoice{};
    choice.set = best_;
    choice.matching = matching_;
    // Several catalog numbers were refused above, so the matching sets counted here all belong to
    // best_'s satellite.
    if (matching_ > 1)
        choice.note = "of " + std::to_string(matching_) + " sets of catalog number " +
                      std::to_string(best_.catalog_number) + ", the one of epoch " +
                      epoch_text(best_) + " (line " + std::to_string(best_.file_line) +
                      ") is the nearest to the run's start";
    if (skipped_ > 0)
        choice.warning = label_ + ": " + std::to_string(skipped_) + " malformed element set" +
                         (skipped_ == 1 ? "" : "s") + " passed over, the first at line " +
                         std::to_string(first_skipped_.line) + ", column " +
                         std::to_string(first_skipped_.column) + ": " + first_skipped_.what;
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
    // The check is made on the open descriptor, not on the path, so the file examined is the very
    // one that will be read.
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
        // Goes round until a newline or the end of the file completes a line. A line that
        // straddles two reads is gathered in line_ piece by piece, so the buffer can be refilled
        // in the middle of it.
        for (;;) {
            if (at_ == end_) {
                const ssize_t got = read(fd_, buffer_.data(), buffer_.size());
                // A signal that interrupts the read is no failure; the read is tried again.
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0) {
                    error = std::strerror(errno);
                    return false;
                }
                // A last line without a newline is still handed out, once: end_line clears open_,
                // so the next call returns false. A file that ends in a newline gives no extra
                // empty line.
                if (got == 0)
                    return open_ && end_line(line, longer);
                at_ = 0;
                end_ = static_cast<std::size_t>(got);
            }
            // Set before the newline is looked for, so that an empty line counts as a line and
            // line numbers stay right.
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
        // What still fits under TLE_LINE_KEPT; once the line is full this is 0 and further pieces
        // are only counted, not stored.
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
        // A final CR was counted as text in beyond_text_, so it is allowed for here: "  \r" past
        // the limit counts 1 and is not longer, "x\r" counts 2 and is.
        longer = over_ && beyond_text_ > (beyond_ends_in_cr_ ? 1u : 0u);
        // A longer line keeps its spaces at the cut, as kept_line leaves them. For a line of
        // spaces only, npos + 1 wraps to 0 and the whole line is erased.
        if (!longer)
            line_.erase(line_.find_last_not_of(' ') + 1);
        // Swapping hands over the text without copying it and leaves the caller's old buffer to be
        // reused for the next line.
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
    // decided() is asked before source, so no line is read once the choice is settled.
    while (!chooser.decided() && source(line, longer)) {
        ElementSetLines::Took took = lines.take(line, longer, set, fault);
        // The fault is passed on before the line is taken again, because the second take may
        // overwrite fault with one of its own.
        if (took == ElementSetLines::Took::fault && lines.line_begins_next_set()) {
            chooser.take(fault);
            took = lines.take(line, longer, set, fault);
        }
        if (took == ElementSetLines::Took::set)
            chooser.take(set);
        else if (took == ElementSetLines::Took::fault)
            chooser.take(fault);
    }
    // The end of the lines may cut a set short, which finish reports as a fault like the others.
    if (!chooser.decided() && lines.finish(fault) == ElementSetLines::Took::fault)
        chooser.take(fault);
    return chooser.choose(choice, error);
}

bool read_chosen_element_set(const std::string &path, const std::string &selector,
                             double run_epoch_unix, ElementSetChoice &choice, std::string &error)
{
    const int fd = open_regular_file(path, error);
    if (fd < 0)
        return false;
    KeptLines reader(fd);
    std::string kept, why;
    const bool chosen = choose_element_set(
        [&](std::string_view &line, bool &longer) {
            if (!reader.next(kept, longer, why))
                return false;
            // line is a view of kept, so it holds good until the next call refills kept.
            line = kept;
            return true;
        },
        path, selector, run_epoch_unix, choice, error);
    close(fd);
    // A failed read ends the lines just as the end of the file does, so a choice may have been
    // made from part of the file. The read error therefore overrides it, even when choice has
    // already been filled in.
    if (!why.empty()) {
        error = path + ": cannot read: " + why;
        return false;
    }
    return chosen;
}
