/*
 * kvn_line.cpp - a line of Keyword = Value Notation into its parts.
 */
#include "kvn_line.h"

namespace tavri_run
{

namespace
{

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

/* Capital letters, digits and '_', at least one. */
bool is_keyword(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

std::string_view without_trailing_blanks(std::string_view text)
{
    std::size_t end = text.size();
    while (end > 0 && is_blank(text[end - 1]))
        --end;
    return text.substr(0, end);
}

/* A line without the spaces, tabs and CRs at its end. */
std::string_view without_line_end(std::string_view line)
{
    std::size_t end = line.size();
    // Blanks and CRs are stripped in one loop, so any mix of them at the end goes, such as a space
    // before the CR.
    while (end > 0 && (is_blank(line[end - 1]) || line[end - 1] == '\r'))
        --end;
    return line.substr(0, end);
}

/* The column of part, a view into the line's text. */
int column_in(const KvnLine &line, std::string_view part)
{
    // Pointer subtraction, so part must be a view into line.text itself and not into a copy.
    return line.column + static_cast<int>(part.data() - line.text.data());
}

/* "COMMENT", then a blank and the text (or nothing). */
bool read_comment(KvnLine &line)
{
    constexpr std::string_view WORD = "COMMENT";
    const std::string_view text = line.text;
    // The character after the word must be a blank, so "COMMENTS = 1" is not a comment and goes on
    // to be read as an assignment.
    if (text.substr(0, WORD.size()) != WORD ||
        (text.size() > WORD.size() && !is_blank(text[WORD.size()])))
        return false;
    std::size_t at = WORD.size();
    while (at < text.size() && is_blank(text[at]))
        ++at;
    line.kind = KvnKind::comment;
    line.keyword = text.substr(0, WORD.size());
    line.value = line.written = text.substr(at);
    line.value_column = line.column + static_cast<int>(at);
    return true;
}

/* The value after the '=' at equals, its units split off: "[...]" at its
 * end after something else. */
void read_value(KvnLine &line, std::size_t equals)
{
    const std::string_view text = line.text;
    std::size_t at = equals + 1;
    while (at < text.size() && is_blank(text[at]))
        ++at;
    // With nothing after the '=', at equals text.size(), which substr accepts: the value is empty
    // and its column is the one after the '='.
    line.value = line.written = text.substr(at);
    line.value_column = line.column + static_cast<int>(at);
    const std::string_view written = line.written;
    if (written.empty() || written.back() != ']')
        return;
    const std::size_t open = written.rfind('[');
    // Brackets that make up the whole value are not units; "[km]" alone stays the value.
    if (open == std::string_view::npos || open == 0)
        return;
    line.value = without_trailing_blanks(written.substr(0, open));
    // For "15.5 [rev/day]" open is 5 and the size 14, so 14 - 5 - 2 = 7 characters are taken:
    // "rev/day". The value becomes "15.5", while written keeps both.
    line.units = written.substr(open + 1, written.size() - open - 2);
    line.units_column = column_in(line, written.substr(open + 1));
}

} // namespace

KvnLine read_kvn_line(std::string_view line, int number)
{
    KvnLine read;
    read.number = number;
    std::size_t first = 0;
    while (first < line.size() && is_blank(line[first]))
        ++first;
    read.text = without_line_end(line.substr(first));
    read.column = static_cast<int>(first) + 1;
    if (read.text.empty()) {
        read.kind = KvnKind::blank;
        return read;
    }
    // Tested before anything else is split, so a NUL makes even a comment line malformed.
    const std::size_t nul = read.text.find('\0');
    if (nul != std::string_view::npos) {
        read.kind = KvnKind::malformed;
        read.fault = "a NUL character";
        read.fault_column = read.column + static_cast<int>(nul);
        return read;
    }
    // Comments come before the search for '=', or "COMMENT a = b" would be read as an assignment.
    if (read_comment(read))
        return read;
    const std::size_t equals = read.text.find('=');
    if (equals == std::string_view::npos) {
        read.kind = KvnKind::words;
        return read;
    }
    read.keyword = without_trailing_blanks(read.text.substr(0, equals));
    // An empty keyword, as in "= 5", is also a bad_keyword. The value is read either way, so a
    // caller can still report the parts.
    read.kind = is_keyword(read.keyword) ? KvnKind::keyword : KvnKind::bad_keyword;
    read_value(read, equals);
    return read;
}

bool next_kvn_line(std::string_view text, std::size_t &from, int &number, KvnLine &line)
{
    if (from >= text.size())
        return false;
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos)
        end = text.size();
    line = read_kvn_line(text.substr(from, end - from), number + 1);
    ++number;
    // After a last line without LF this is one past the text's size, which the test at the top
    // also takes as the end. For "A\nB" from goes 0, 2, 4.
    from = end + 1;
    return true;
}

std::vector<KvnWord> kvn_words(const KvnLine &line)
{
    std::vector<KvnWord> words;
    const std::string_view text = line.text;
    // Counts on read_kvn_line having removed the leading blanks; otherwise the first word would be
    // empty. Each pass ends on the start of the next word, so a run of blanks yields no empty
    // words.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = at;
        while (end < text.size() && !is_blank(text[end]))
            ++end;
        words.push_back({text.substr(at, end - at), line.column + static_cast<int>(at)});
        while (end < text.size() && is_blank(text[end]))
            ++end;
        at = end;
    }
    return words;
}

} // namespace tavri_run
