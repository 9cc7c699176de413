/*
 * view_head.cpp - the framing and the single fields of a request's head.
 */
#include "view_head.h"

#include <string_view>
#include <vector>

namespace tavri_run
{

namespace
{

/* A token (RFC 9110 section 5.6.2): the characters of a field name. */
bool is_token(std::string_view s)
{
    return !s.empty() && s.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                             "0123456789!#$%&'*+-.^_`|~") == std::string_view::npos;
}

// Cuts spaces and tabs from both ends. The result is a view into s, so it is valid only as long as
// the text behind s is.
std::string_view without_blanks(std::string_view s)
{
    const std::size_t a = s.find_first_not_of(" \t");
    // With nothing but blanks there is no first character to cut from, and the substr below would
    // get npos as its start and throw.
    if (a == std::string_view::npos)
        return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

/* The values of every field named name, in order. */
std::vector<std::string_view> values(const ViewRequest &r, std::string_view name)
{
    // The views point into the strings of r.headers, so the request has to outlive the list.
    std::vector<std::string_view> found;
    for (const auto &[n, v] : r.headers)
        if (same_header_name(n, name))
            found.emplace_back(v);
    return found;
}

/* The codings of every Transfer-Encoding field, one list, lower case. */
std::vector<std::string> codings(const std::vector<std::string_view> &fields)
{
    // Fields are joined in the order sent: "gzip, Chunked" gives "gzip" and "chunked". Empty
    // elements are kept as empty strings, so an empty field gives one empty coding, which
    // view_head refuses as not being "chunked".
    std::vector<std::string> list;
    for (std::string_view field : fields)
        for (;;) {
            const std::size_t comma = field.find(',');
            std::string coding(without_blanks(field.substr(0, comma)));
            for (char &c : coding)
                c = ascii_lower(c);
            list.push_back(coding);
            if (comma == std::string_view::npos)
                break;
            field.remove_prefix(comma + 1);
        }
    return list;
}

// Only status and reason are set; the framing fields keep their defaults and mean nothing in a
// refusal.
ViewHead refused(int status, std::string reason)
{
    ViewHead h;
    h.status = status;
    h.reason = std::move(reason);
    return h;
}

} // namespace

// The checks run in a fixed order and the first that fails gives the answer, so a head with
// several faults reports just one.
ViewHead view_head(const ViewRequest &request, std::size_t body_limit)
{
    // This comes before the lookups by name: "Content-Length " with a blank at its end would not
    // match there, and its length would be passed over without a word.
    for (const auto &[name, value] : request.headers)
        if (!is_token(name))
            return refused(400, "a header name is not a token (a blank before its colon?)");
    const std::vector<std::string_view> hosts = values(request, "Host");
    if (hosts.size() > 1)
        return refused(400, "more than one Host");
    if (hosts.empty() && request.minor >= 1)
        return refused(400, "an HTTP/1.1 request needs a Host");

    ViewHead h;
    const std::vector<std::string_view> lengths = values(request, "Content-Length");
    const std::vector<std::string_view> coded = values(request, "Transfer-Encoding");
    // A Transfer-Encoding field settles the framing by itself: every path in this block returns,
    // so the length checks below see only requests without one.
    if (!coded.empty()) {
        if (!lengths.empty())
            return refused(400, "Content-Length and Transfer-Encoding together");
        if (request.minor == 0)
            return refused(400, "Transfer-Encoding in an HTTP/1.0 request");
        const std::vector<std::string> list = codings(coded);
        // The place of "chunked" is checked before unknown codings are: "chunked, gzip" gets 400,
        // while "gzip, chunked" passes here and gets 501 from the next loop.
        for (std::size_t k = 0; k < list.size(); ++k)
            if (list[k] == "chunked" && k + 1 != list.size())
                return refused(400, "chunked is not the last transfer coding, or given twice");
        for (const std::string &coding : list)
            if (coding != "chunked")
                return refused(501, "the only transfer coding taken is chunked");
        /* The library takes the coding only as the whole field, with no
         * blank after it: a reading it would not share is refused. */
        if (coded.size() != 1 || !same_header_name(coded.front(), "chunked"))
            return refused(400, "Transfer-Encoding: chunked with blanks or fields around it");
        h.chunked = true;
        return h;
    }
    // Lengths are compared as text, so "10" beside "010" is refused although the numbers are
    // equal. A list such as "5, 5" already fails on its comma.
    for (std::string_view text : lengths) {
        if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
            return refused(400, "the Content-Length is not a number");
        if (text != lengths.front())
            return refused(400, "two Content-Lengths that differ");
    }
    if (!lengths.empty()) {
        h.length_given = true;
        std::string_view digits = lengths.front();
        // Leading zeros go first, so that the count of digits below measures the size of the
        // number. One digit stays, so "000" reads as 0.
        while (digits.size() > 1 && digits.front() == '0')
            digits.remove_prefix(1);
        h.length = 0;
        // Eighteen digits are at most 999999999999999999, which fits in 64 bits, so the loop below
        // cannot overflow. Longer numbers are not computed but set to the largest value.
        if (digits.size() > 18) {
            h.length = ~0ull;
        } else {
            for (const char d : digits)
                h.length = h.length * 10 + static_cast<unsigned>(d - '0');
        }
        if (h.length > body_limit)
            return refused(413,
                           "a request body is at most " + std::to_string(body_limit) + " bytes");
        return h;
    }
    // Any other method with neither field is taken as having no body: status stays 0, with chunked
    // and length_given both false.
    if (request.method == "POST")
        return refused(411, "a POST needs a Content-Length (or chunked coding)");
    return h;
}

} // namespace tavri_run
