/*
 * kvn_line.h - the lines of a message in Keyword = Value Notation (KVN),
 * the text form of the CCSDS navigation data messages: orbit ephemeris
 * and mean-elements messages (CCSDS 502.0-B-3) and attitude ephemeris
 * messages (CCSDS 504.0-B-2), read into their parts.
 *
 * The rules of a line, common to those messages:
 * - a line ends at LF; the CR before it (CR LF line ends) is no part of
 *   it, nor are the spaces and tabs at its end;
 * - a blank line (nothing but spaces and tabs) may stand anywhere;
 * - a comment line is the keyword COMMENT, then a space or tab and the
 *   comment's text (or nothing);
 * - an assignment is KEYWORD = value: the keyword of capital letters,
 *   digits and '_', the white space before and after it and around the
 *   '=' not significant; a value may carry its units in square brackets
 *   after it ("15.5 [rev/day]"), for information;
 * - any other line (META_START, DATA_STOP, a data line of an epoch and
 *   numbers) is words separated by spaces and tabs.
 * What a keyword means, which block may hold it and whether a line is
 * allowed where it stands is each message's own reader's.
 */
#ifndef TAVRI_RUN_KVN_LINE_H
#define TAVRI_RUN_KVN_LINE_H

#include <cstddef>
#include <string_view>
#include <vector>

namespace tavri_run
{

enum class KvnKind {
    blank,       /* nothing but spaces and tabs */
    comment,     /* COMMENT and its text (value) */
    keyword,     /* KEYWORD = value [units] */
    bad_keyword, /* an '=' after something that is no keyword (parts as for keyword) */
    words,       /* no '=': a block's start or end, or a data line */
    malformed    /* no KVN line at all (a NUL character): fault, at fault_column */
};

/* One line read into its parts.  The views are into the text read; a
 * column counts from 1, in bytes. */
struct KvnLine {
    KvnKind kind = KvnKind::blank;
    int number = 0;        /* the line's number in the text, from 1 */
    std::string_view text; /* the line without the blanks around it (and CRs at its end) */
    int column = 0;        /* of text's first character */
    /* keyword and bad_keyword: */
    std::string_view keyword; /* what stands before the '=', blanks removed */
    std::string_view value;   /* after it, without its units; comment: the comment's text */
    int value_column = 0;     /* an empty value: the column after the '=' */
    std::string_view units;   /* within the brackets; empty (units_column 0) when none */
    int units_column = 0;     /* of the first character within the brackets */
    std::string_view written; /* the value with its units, as written */
    /* malformed: */
    const char *fault = "";
    int fault_column = 0;
};

/* Given: line, one line of a message without its LF, and number, its
 * number.  Returned: the line's parts (CCSDS 502.0-B-3, 504.0-B-2: the
 * KVN rules of a line). */
KvnLine read_kvn_line(std::string_view line, int number);

/* Given: text, a whole message; from, where its next line begins (0 at
 * first); number, the lines read before it.  Returned: line, the next
 * line's parts, from and number moved past it; false, with nothing
 * changed, when no line is left (a text ending in LF has no empty line
 * after it). */
bool next_kvn_line(std::string_view text, std::size_t &from, int &number, KvnLine &line);

/* One word of a line of words, with its column. */
struct KvnWord {
    std::string_view text;
    int column = 0;
};

/* Given: line, read by read_kvn_line.  Returned: the words of its text,
 * in order (none for a blank line). */
std::vector<KvnWord> kvn_words(const KvnLine &line);

} // namespace tavri_run

#endif
