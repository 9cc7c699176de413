/*
 * view_http.h - one HTTP request to the viewer and the answer to it, as
 * plain values: what the server read from a connection (already within
 * its bounds) and what it writes back.  Nothing here knows of sockets or
 * of the HTTP library.
 */
#ifndef TAVRI_RUN_VIEW_HTTP_H
#define TAVRI_RUN_VIEW_HTTP_H

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavri_run
{

/* One request.  target is split at its first '?' into path and query,
 * neither decoded; header names keep the case sent, values have their
 * leading blanks removed (blanks at their end are kept, as the HTTP
 * library reads them). */
struct ViewRequest {
    std::string method; /* "GET", "POST", ... */
    std::string path;   /* "/control/speed" */
    std::string query;  /* "value=60" (without the '?') */
    int minor = 1;      /* HTTP/1.minor */
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  /* decoded (de-chunked), at most the server's bound */
    std::string local; /* the address the connection came in on, e.g. "127.0.0.1" or "::1" */
};

/* Holds one of the viewer's stream places for as long as it lives. */
class ViewSlot
{
  public:
    virtual ~ViewSlot() = default;
};

/* The answer.  A stream answer (slot set) sends the head and then the
 * event stream on the same connection until the run ends or the browser
 * goes; the slot is given back when the answer is dropped. */
struct ViewResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    const std::string *shared_body = nullptr; /* instead of body: an asset kept by the server */
    std::unique_ptr<ViewSlot> slot;           /* a stream: the answer has no end of its own */
    bool endless = false; /* the head of a stream without the stream (HEAD): no length sent */

    std::string_view content() const { return shared_body ? *shared_body : std::string_view(body); }
};

/* c in ASCII lower case. */
char ascii_lower(char c);
/* Whether two header names are one (ASCII case ignored). */
bool same_header_name(std::string_view a, std::string_view b);

/* The value of the first header named name (ASCII case ignored), or null. */
const std::string *find_header(const ViewRequest &request, std::string_view name);

/* The value of the first name=value pair of an application/x-www-form-
 * urlencoded text (a query or a form body), %-decoded with '+' as blank;
 * false when name is absent or its value is not well-formed. */
bool form_value(std::string_view text, std::string_view name, std::string &value);

} // namespace tavri_run

#endif
