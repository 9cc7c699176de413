/*
 * view_answer.h - the viewer's plain answers: a status, a body and its
 * Content-Type (the router and the controls add nothing else).
 */
#ifndef TAVRI_RUN_VIEW_ANSWER_H
#define TAVRI_RUN_VIEW_ANSWER_H

#include <string>

#include "view_http.h"

namespace tavri_run
{

/* An answer with status, body and the Content-Type type. */
ViewResponse view_answer(int status, std::string body, const char *type);

/* An answer of UTF-8 plain text (a reason, a short note). */
ViewResponse view_text_answer(int status, std::string text);

/* Adds the headers every answer of the viewer carries, the server's own
 * refusals too: not stored, not sniffed, no Referer sent from it (the
 * address holds the token), nothing of another origin loaded into it or
 * framing it. */
void view_guard_headers(ViewResponse &r);

} // namespace tavri_run

#endif
