/*
 * view_request_parser.h - reading one HTTP/1.x request from the bytes a
 * connection has delivered so far, within fixed bounds: a request line
 * and headers of VIEW_HEAD_LIMIT bytes together, a body of VIEW_BODY_LIMIT
 * bytes however it is sent (Content-Length or chunked), and no more than
 * VIEW_REQUEST_LIMIT bytes looked at for one request, so that a connection
 * never needs a bigger buffer than that.  A body beyond the bound is
 * refused as soon as its announced size is read, without waiting for it.
 */
#ifndef TAVRI_RUN_VIEW_REQUEST_PARSER_H
#define TAVRI_RUN_VIEW_REQUEST_PARSER_H

#include <cstddef>
#include <string_view>

#include "view_http.h"

inline constexpr std::size_t VIEW_HEAD_LIMIT = 8192;
inline constexpr std::size_t VIEW_BODY_LIMIT = 1024;
inline constexpr std::size_t VIEW_HEADER_COUNT_LIMIT = 64;
/* The head, the body and up to 1 KiB of chunk framing. */
inline constexpr std::size_t VIEW_REQUEST_LIMIT = VIEW_HEAD_LIMIT + VIEW_BODY_LIMIT + 1024;

struct ViewParse {
    enum State { incomplete, complete, refused } state = incomplete;
    std::size_t used = 0;    /* complete: the bytes of this request */
    int status = 0;          /* refused: 400, 411, 413, 431, 501 or 505 */
    const char *reason = ""; /* refused: why, one line */
};

/* Reads the request at the start of bytes into request.  incomplete: more
 * bytes are needed (never when bytes holds VIEW_REQUEST_LIMIT or more);
 * complete: request is filled and the first used bytes were it; refused:
 * the answer's status and reason (the connection is not to be read on). */
ViewParse parse_view_request(std::string_view bytes, ViewRequest &request);

#endif
