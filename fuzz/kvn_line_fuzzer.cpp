/*
 * kvn_line_fuzzer.cpp - libFuzzer target of the lines of Keyword = Value
 * Notation (io/kvn_line.h), which the orbit ephemeris, orbit mean-elements
 * and attitude ephemeris readers share.
 *
 * Input: a text, read line by line.  Besides running without a sanitizer
 * report, for every line:
 * - the lines are numbered 1, 2, ... and are as many as the text's pieces
 *   between LFs (none after a final LF), counted here;
 * - each part stands in the line at its column: the text, the keyword,
 *   the value, the units, each word of a line of words; a fault's column
 *   holds the NUL it names;
 * - the kind is what the line's text says, told here apart: a blank line
 *   is nothing but spaces, tabs and CRs, a line with a NUL is malformed,
 *   a comment begins with COMMENT and a blank or ends there, a line with an
 *   '=' is a keyword line exactly when what stands before it is capitals,
 *   digits and '_';
 * - a line rebuilt from its parts ("KEYWORD = value [units]", "COMMENT
 *   text", the words with one space between them) reads back to the same
 *   kind and parts.
 */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "io/kvn_line.h"

using namespace tavri_run;

namespace
{

[[noreturn]] void fail(const std::string &what, std::string_view line)
{
    std::fprintf(stderr, "kvn_line_fuzz: %s in the line '%.*s'\n", what.c_str(),
                 static_cast<int>(line.size()), line.data());
    std::abort();
}

bool blank(char c)
{
    return c == ' ' || c == '\t';
}

/* part, a view into the line read, stands in raw at column. */
void check_at(std::string_view raw, std::string_view part, int column, const char *what)
{
    if (part.empty())
        return;
    if (column < 1 || static_cast<std::size_t>(column) - 1 + part.size() > raw.size() ||
        raw.substr(static_cast<std::size_t>(column) - 1, part.size()) != part)
        fail(std::string(what) + " not at its column " + std::to_string(column), raw);
}

bool keyword_text(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

/* The kind told from the raw line by its own route. */
KvnKind kind_of(std::string_view raw)
{
    std::size_t first = raw.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return KvnKind::blank;
    if (raw.find('\0') != std::string_view::npos)
        return KvnKind::malformed;
    first = raw.find_first_not_of(" \t");
    const std::string_view text = raw.substr(first);
    const std::size_t end = text.find_last_not_of(" \t\r");
    if (text.substr(0, 7) == "COMMENT" && (end == 6 || blank(text[7])))
        return KvnKind::comment;
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return KvnKind::words;
    std::string_view key = text.substr(0, equals);
    while (!key.empty() && blank(key.back()))
        key.remove_suffix(1);
    return keyword_text(key) ? KvnKind::keyword : KvnKind::bad_keyword;
}

void check_parts(std::string_view raw, const KvnLine &line)
{
    if (line.kind != kind_of(raw))
        fail("kind " + std::to_string(static_cast<int>(line.kind)) + ", told here " +
                 std::to_string(static_cast<int>(kind_of(raw))),
             raw);
    check_at(raw, line.text, line.column, "the text");
    if (!line.text.empty() &&
        (blank(line.text.front()) || blank(line.text.back()) || line.text.back() == '\r'))
        fail("blanks around the text", raw);
    if (line.kind == KvnKind::malformed &&
        (line.fault_column < 1 || raw[line.fault_column - 1] != '\0'))
        fail("a fault's column without its NUL", raw);
    if (line.kind == KvnKind::keyword || line.kind == KvnKind::bad_keyword ||
        line.kind == KvnKind::comment) {
        check_at(raw, line.keyword, line.column, "the keyword");
        check_at(raw, line.value, line.value_column, "the value");
        check_at(raw, line.written, line.value_column, "the value as written");
        if (line.units_column != 0)
            check_at(raw, line.units, line.units_column, "the units");
        if (!line.value.empty() && (blank(line.value.front()) || blank(line.value.back())))
            fail("blanks around the value", raw);
    }
    if (line.kind == KvnKind::words)
        for (const KvnWord &w : kvn_words(line))
            check_at(raw, w.text, w.column, "a word");
}

/* The line made again of its parts. */
std::string rebuilt(const KvnLine &line)
{
    std::string text;
    switch (line.kind) {
    case KvnKind::keyword:
    case KvnKind::bad_keyword:
        /* "COMMENT = x" would be a comment: "COMMENT=x" is the keyword's. */
        text = std::string(line.keyword) + (line.keyword == "COMMENT" ? "= " : " = ") +
               std::string(line.value);
        if (line.units_column != 0)
            text += " [" + std::string(line.units) + "]";
        break;
    case KvnKind::comment:
        text = "COMMENT " + std::string(line.value);
        break;
    case KvnKind::words:
        for (const KvnWord &w : kvn_words(line))
            text += (text.empty() ? "" : " ") + std::string(w.text);
        break;
    case KvnKind::blank:
    case KvnKind::malformed:
        text = std::string(line.text);
        break;
    }
    return text;
}

void check_rebuilt(std::string_view raw, const KvnLine &line)
{
    const std::string again_text = rebuilt(line);
    const KvnLine again = read_kvn_line(again_text, line.number);
    if (again.kind != line.kind || again.keyword != line.keyword || again.value != line.value ||
        again.units != line.units || (again.units_column != 0) != (line.units_column != 0))
        fail("rebuilt as '" + again_text + "', it reads otherwise (value '" +
                 std::string(again.value) + "', units '" + std::string(again.units) + "')",
             raw);
    if (line.kind == KvnKind::words) {
        const std::vector<KvnWord> a = kvn_words(line), b = kvn_words(again);
        if (a.size() != b.size())
            fail("rebuilt as '" + again_text + "', other words", raw);
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].text != b[i].text)
                fail("rebuilt as '" + again_text + "', other words", raw);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    /* The pieces between LFs, counted by their own route. */
    std::vector<std::string_view> pieces;
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        pieces.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    std::size_t from = 0;
    int number = 0;
    KvnLine line;
    while (next_kvn_line(text, from, number, line)) {
        if (line.number != number || number < 1 || static_cast<std::size_t>(number) > pieces.size())
            fail("line " + std::to_string(line.number) + " numbered out of turn", "");
        const std::string_view raw = pieces[static_cast<std::size_t>(number) - 1];
        check_parts(raw, line);
        check_rebuilt(raw, line);
    }
    if (static_cast<std::size_t>(number) != pieces.size())
        fail(std::to_string(number) + " lines of " + std::to_string(pieces.size()), "");
    return 0;
}
