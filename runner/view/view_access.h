/*
 * view_access.h - who may read and drive a viewed run.  A request must
 * name this server in its Host (so that a page of another site, whose
 * name has been pointed at this machine, is refused), and the stream and
 * the controls need the run's token, a random secret printed in the URL
 * only.  A control must carry the token in a header of its own, which no
 * form and no cross-origin request without the server's consent can set,
 * and a control whose Origin is another site's is refused.
 */
#ifndef TAVRI_RUN_VIEW_ACCESS_H
#define TAVRI_RUN_VIEW_ACCESS_H

#include <string>

#include "view_http.h"

namespace tavri_run
{

/* The header that carries the token. */
inline constexpr const char *VIEW_TOKEN_HEADER = "X-Tavri-Token";
/* The stream a page's control comes with: the number its stream's answer
 * gave in this header. */
inline constexpr const char *VIEW_STREAM_HEADER = "X-Tavri-Stream";

struct ViewAccess {
    std::string token; /* the run's secret */
    std::string bound; /* the address listened on, e.g. "127.0.0.1", "::1", "0.0.0.0" */
    int port = 0;      /* the port listened on */
};

/* A new token: 128 random bits from the system's source, as 32 lower-case
 * hexadecimal digits. */
std::string make_view_token();

/* True when the request's Host is NAME:PORT with NAME the address listened
 * on, the address the connection came in on, localhost, 127.0.0.1 or
 * [::1] (and the bare NAME on port 80). */
bool host_allowed(const ViewAccess &access, const ViewRequest &request);

/* True when the token header holds the token, or (when query_too) the
 * query's token parameter does. */
bool token_given(const ViewAccess &access, const ViewRequest &request, bool query_too);

/* True when the request comes from this server's own pages: an Origin,
 * if present, is http:// and an allowed Host, and Sec-Fetch-Site, if
 * present, is same-origin or none. */
bool origin_allowed(const ViewAccess &access, const ViewRequest &request);

} // namespace tavri_run

#endif
