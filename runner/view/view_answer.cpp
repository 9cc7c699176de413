/*
 * view_answer.cpp - the viewer's plain answers.
 */
#include "view_answer.h"

// Builds a response with a single header and moves the body in; the text form calls the general
// one with a fixed type.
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
