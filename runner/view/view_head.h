/*
 * view_head.h - what a request's head alone decides, before any body is
 * read: its framing (how long the body is) and the fields that must be
 * there once (RFC 9112 sections 3.2, 6 and 7).  A head whose framing is
 * ambiguous (two lengths, a length beside chunked coding, chunked coding
 * in HTTP/1.0) is refused, never guessed, since a proxy in front could
 * guess otherwise and take the rest for a request of its own.
 */
#ifndef TAVRI_RUN_VIEW_HEAD_H
#define TAVRI_RUN_VIEW_HEAD_H

#include <cstddef>
#include <string>

#include "view_http.h"

namespace tavri_run
{

/* The verdict on a head: status 0 when the request is to be read on
 * (with chunked set when its body comes in chunks, else length_given
 * and length its Content-Length), or the status to answer at once, with
 * its reason as one line of text:
 *   400  an HTTP/1.1 request without Host; more than one Host; a header
 *        name that is not a token (a blank before the colon); a
 *        Content-Length that is not one decimal number (a list, a sign,
 *        two fields that differ); Content-Length and Transfer-Encoding
 *        together; Transfer-Encoding in HTTP/1.0; chunked given twice or
 *        not as the last coding, or with a blank after it (which the HTTP
 *        library would not take for chunked)
 *   501  a transfer coding other than chunked (codings in any case)
 *   411  a POST with neither a length nor chunked coding
 *   413  a Content-Length beyond body_limit. */
struct ViewHead {
    int status = 0;
    std::string reason;
    bool chunked = false;
    bool length_given = false;
    unsigned long long length = 0; /* beyond any bound: ULLONG_MAX */
};

ViewHead view_head(const ViewRequest &request, std::size_t body_limit);

} // namespace tavri_run

#endif
