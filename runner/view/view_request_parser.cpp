/*
 * view_request_parser.cpp - HTTP/1.x request syntax (RFC 9112) within
 * the viewer's bounds.
 */
#include "view_request_parser.h"

#include <cstdint>

namespace
{

// Builds the refused result that the parsing steps return. The reason pointer is kept, not copied,
// so it must outlive the parse; the callers here pass string literals. used stays 0, as no bytes
// count as a finished request.
ViewParse refuse(int status, const char *reason)
{
    ViewParse p;
    p.state = ViewParse::refused;
    p.status = status;
    p.reason = reason;
    return p;
}

// Tests ASCII ranges directly, so the locale has no say in which characters a method or header
// name may hold.
bool is_token_char(char c)
{
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    for (const char *s = "!#$%&'*+-.^_`|~"; *s; ++s)
        if (c == *s)
            return true;
    return false;
}

bool is_token(std::string_view s)
{
    if (s.empty())
        return false;
    for (const char c : s)
        if (!is_token_char(c))
            return false;
    return true;
}

/* Visible characters, blanks and tabs, and octets from 0x80 up. */
bool is_field_value(std::string_view s)
{
    // The cast matters where char is signed: an octet such as 0x80 would otherwise be negative and
    // fall below 0x20. A lone CR or LF inside a value is refused here too.
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7f)
            return false;
    }
    return true;
}

// Returns a view into the same bytes, so it is valid only as long as they are. Text of blanks
// alone becomes empty.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Only s is folded, so lower must already be in lower case. Folding touches A to Z and leaves
// other octets as they are.
bool same_lowered(std::string_view s, std::string_view lower)
{
    if (s.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

/* "METHOD SP /target SP HTTP/1.x"; 0 when well-formed, else a status. */
int request_line(std::string_view line, ViewRequest &r)
{
    const std::size_t sp1 = line.find(' ');
    if (sp1 == std::string_view::npos)
        return 400;
    // Exactly two spaces are accepted. A doubled space gives either a third space or an empty
    // target, and both end in 400.
    const std::size_t sp2 = line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
        return 400;
    const std::string_view method = line.substr(0, sp1);
    const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view version = line.substr(sp2 + 1);
    if (!is_token(method) || target.empty() || target[0] != '/')
        return 400;
    for (const char c : target)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            return 400;
    // The length is tested first, so the fixed indices below it stay in range. A version of the
    // right form with another major number, such as HTTP/2.0, gets 505 rather than 400.
    if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || version[6] != '.' ||
        version[5] < '0' || version[5] > '9' || version[7] < '0' || version[7] > '9')
        return 400;
    if (version[5] != '1')
        return 505;
    // r is written only after every check has passed. "/events?a=1" gives path "/events" and query
    // "a=1"; without a question mark, q is npos and the path takes the whole target.
    r.method = std::string(method);
    const std::size_t q = target.find('?');
    r.path = std::string(target.substr(0, q));
    r.query = q == std::string_view::npos ? std::string() : std::string(target.substr(q + 1));
    r.minor = version[7] - '0';
    return 0;
}

/* A Content-Length: digits only; false when not, or beyond limit (then
 * too_big is set). */
bool content_length(std::string_view text, std::size_t &length, bool &too_big)
{
    too_big = false;
    if (text.empty())
        return false;
    std::uint64_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        // Once n passes the limit it stops growing, so a long run of digits cannot overflow it,
        // yet the remaining characters are still checked to be digits. "102400" stops at 10240 and
        // sets too_big on its last digit; "1025" is caught by the test after the loop. Either way
        // the result is true with too_big set.
        if (n > VIEW_BODY_LIMIT) {
            too_big = true;
            continue;
        }
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    too_big = too_big || n > VIEW_BODY_LIMIT;
    length = static_cast<std::size_t>(n);
    return true;
}

/* Decodes a chunked body at the start of bytes into body.  Returns a
 * parse with state complete (used: its bytes), incomplete or refused. */
ViewParse chunked_body(std::string_view bytes, std::string &body)
{
    std::size_t at = 0;
    // Decoding starts over from the first chunk on each call, so whatever an earlier, incomplete
    // attempt left in body has to go.
    body.clear();
    for (;;) {
        const std::size_t eol = bytes.find("\r\n", at);
        if (eol == std::string_view::npos)
            return ViewParse{};
        std::string_view line = bytes.substr(at, eol - at);
        // A chunk extension after the semicolon is ignored. Without one, ext is npos and the whole
        // line is taken as the size.
        const std::size_t ext = line.find(';');
        const std::string_view digits = trimmed(line.substr(0, ext));
        // Eight hexadecimal digits keep the size within 32 bits. Leading zeros count too, so nine
        // digits get 413 even when the value is small.
        if (digits.empty() || digits.size() > 8)
            return refuse(digits.empty() ? 400 : 413,
                          "a chunk size that is not a short hexadecimal number");
        std::size_t size = 0;
        for (const char c : digits) {
            int d = -1;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            if (d < 0)
                return refuse(400, "a chunk size that is not a hexadecimal number");
            // "1a" gives 1, then 1 * 16 + 10 = 26.
            size = size * 16 + static_cast<std::size_t>(d);
        }
        // Tested before the chunk's data is looked for, so an oversized chunk is refused on its
        // size line alone: with 1000 bytes decoded, a chunk of "20" (32 bytes) would make 1032 and
        // is refused. It also keeps the sums below small.
        if (body.size() + size > VIEW_BODY_LIMIT)
            return refuse(413, "a request body beyond 1024 bytes");
        at = eol + 2;
        if (size == 0)
            break;
        // The two extra bytes are the CRLF after the data; the chunk is appended only when both
        // are there and correct.
        if (bytes.size() < at + size + 2)
            return ViewParse{};
        if (bytes.substr(at + size, 2) != "\r\n")
            return refuse(400, "a chunk not ended by CRLF");
        body.append(bytes.substr(at, size));
        at += size + 2;
    }
    /* Trailer fields, ignored, up to the blank line. */
    for (;;) {
        const std::size_t eol = bytes.find("\r\n", at);
        if (eol == std::string_view::npos)
            return ViewParse{};
        const bool blank = eol == at;
        at = eol + 2;
        if (blank)
            break;
    }
    ViewParse done;
    done.state = ViewParse::complete;
    done.used = at;
    return done;
}

ViewParse parse_request(std::string_view bytes, ViewRequest &request)
{
    /* Blank lines before a request are allowed and skipped. */
    std::size_t start = 0;
    // start moves only past a matched CRLF, so it never exceeds the size of bytes and substr
    // cannot throw.
    while (bytes.substr(start, 2) == "\r\n")
        start += 2;
    const std::size_t end = bytes.find("\r\n\r\n", start);
    if (end == std::string_view::npos) {
        // An unfinished head is measured as well, so one that never ends is refused once it is
        // over the limit.
        if (bytes.size() - start > VIEW_HEAD_LIMIT)
            return refuse(431, "a request line and headers beyond 8192 bytes");
        return ViewParse{};
    }
    // The size includes the closing blank line but not the blank lines skipped before the request;
    // exactly 8192 bytes still pass.
    if (end + 4 - start > VIEW_HEAD_LIMIT)
        return refuse(431, "a request line and headers beyond 8192 bytes");
    request = ViewRequest{};
    // The last header's CRLF is kept in head, so every line in it ends with one and the searches
    // for eol below always succeed.
    std::string_view head = bytes.substr(start, end + 2 - start);
    std::size_t eol = head.find("\r\n");
    if (const int status = request_line(head.substr(0, eol), request))
        return refuse(status,
                      status == 505 ? "only HTTP/1.0 and HTTP/1.1" : "a malformed request line");
    head.remove_prefix(eol + 2);

    /* Indices into request.headers, which may move as it grows. */
    constexpr std::size_t NONE = SIZE_MAX;
    std::size_t length_at = NONE, coding_at = NONE;
    while (!head.empty()) {
        eol = head.find("\r\n");
        const std::string_view line = head.substr(0, eol);
        head.remove_prefix(eol + 2);
        const std::size_t colon = line.find(':');
        // The name must be a token right up to the colon, so a blank before the colon is refused,
        // and so is a folded line that begins with a blank.
        if (colon == std::string_view::npos || !is_token(line.substr(0, colon)))
            return refuse(400, "a malformed header line");
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (!is_field_value(value))
            return refuse(400, "a control character in a header");
        if (request.headers.size() >= VIEW_HEADER_COUNT_LIMIT)
            return refuse(431, "more than 64 headers");
        request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
        const std::string_view name = line.substr(0, colon);
        const std::size_t stored = request.headers.size() - 1;
        if (same_lowered(name, "content-length")) {
            // A repeated length is accepted only when its text is identical: "5" and "5" pass, "5"
            // and "05" do not.
            if (length_at != NONE &&
                request.headers[length_at].second != request.headers[stored].second)
                return refuse(400, "two different Content-Length headers");
            length_at = stored;
        } else if (same_lowered(name, "transfer-encoding")) {
            if (coding_at != NONE)
                return refuse(501, "a transfer coding other than chunked");
            coding_at = stored;
        }
    }
    // Pointers are taken only now that the headers have stopped growing; earlier ones could dangle
    // after an emplace_back.
    const std::string *length_text =
        length_at == NONE ? nullptr : &request.headers[length_at].second;
    const std::string *coding = coding_at == NONE ? nullptr : &request.headers[coding_at].second;
    if (request.minor == 1 && find_header(request, "Host") == nullptr)
        return refuse(400, "an HTTP/1.1 request without Host");

    const std::size_t body_at = end + 4;
    const std::string_view rest = bytes.substr(body_at);
    ViewParse done;
    done.state = ViewParse::complete;
    if (coding != nullptr) {
        // With both headers the end of the body would be ambiguous, and with it the start of the
        // next request.
        if (length_text != nullptr)
            return refuse(400, "both Content-Length and Transfer-Encoding");
        if (!same_lowered(*coding, "chunked"))
            return refuse(501, "a transfer coding other than chunked");
        ViewParse body = chunked_body(rest, request.body);
        // Must come before the incomplete result is passed on, or the caller would answer 431
        // instead of 413.
        if (body.state == ViewParse::incomplete && bytes.size() >= VIEW_REQUEST_LIMIT)
            return refuse(413, "a chunked body with too much framing");
        if (body.state != ViewParse::complete)
            return body;
        // body.used counts from the start of the body; adding body_at makes it count from the
        // start of bytes, skipped blank lines included.
        done.used = body_at + body.used;
        return done;
    }
    std::size_t length = 0;
    if (length_text != nullptr) {
        bool too_big = false;
        if (!content_length(*length_text, length, too_big))
            return refuse(400, "a Content-Length that is not a number");
        if (too_big)
            return refuse(413, "a request body beyond 1024 bytes");
    } else if (request.method == "POST" || request.method == "PUT" || request.method == "PATCH") {
        return refuse(411, "a request body needs a Content-Length (or chunked coding)");
    }
    // The limit was checked above, so at most 1024 bytes are ever waited for here. Bytes beyond
    // length are left for the next request.
    if (rest.size() < length)
        return ViewParse{};
    request.body = std::string(rest.substr(0, length));
    done.used = body_at + length;
    return done;
}

} // namespace

ViewParse parse_view_request(std::string_view bytes, ViewRequest &request)
{
    // Only an incomplete result is overridden below. A complete request stands even when more
    // bytes than the limit are at hand, since the surplus may belong to the next one.
    ViewParse p = parse_request(bytes, request);
    /* Whatever made it incomplete (blank lines, chunk framing), no request
     * is waited for beyond the bound. */
    if (p.state == ViewParse::incomplete && bytes.size() >= VIEW_REQUEST_LIMIT)
        return refuse(431, "a request beyond the bounds of this server");
    return p;
}
