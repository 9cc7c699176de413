/*
 * view_answer.cpp - the viewer's plain answers.
 */
#include "view_answer.h"

namespace tavri_run
{

// Builds small answers in memory. view_text_answer() goes through view_answer(), which sets the
// status, a single Content-Type header and the body. The guard headers are a separate step on a
// response already built.
ViewResponse view_answer(int status, std::string body, const char *type)
{
    ViewResponse r;
    r.status = status;
    r.headers.emplace_back("Content-Type", type);
    r.body = std::move(body);
    return r;
}

ViewResponse view_text_answer(int status, std::string text)
{
    return view_answer(status, std::move(text), "text/plain; charset=utf-8");
}

// Headers are appended, not replaced, so a second call on the same response would list each of
// them twice.
void view_guard_headers(ViewResponse &r)
{
    r.headers.emplace_back("Cache-Control", "no-store");
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    r.headers.emplace_back("Referrer-Policy", "no-referrer");
    r.headers.emplace_back("Content-Security-Policy",
                           "default-src 'self'; script-src 'self' 'unsafe-inline'; "
                           "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
                           "frame-ancestors 'none'");
}

} // namespace tavri_run
