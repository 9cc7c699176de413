/*
 * view_body.h - a request body taken piece by piece as it arrives, in
 * bounded memory: kept while it stays within its limit; beyond that the
 * part kept is freed and the rest only counted, so that a body of any
 * length (sent with a length or chunked) costs at most the limit, and one
 * that goes on past a second, larger bound ends its connection.
 */
#ifndef TAVRI_RUN_VIEW_BODY_H
#define TAVRI_RUN_VIEW_BODY_H

#include <cstdint>
#include <string>
#include <string_view>

namespace tavri_run
{

class ViewBody
{
  public:
    /* limit: the most bytes kept; drain_limit: the most bytes read in all
     * before the connection is ended. */
    ViewBody(std::size_t limit, std::size_t drain_limit) : limit_(limit), drain_(drain_limit) {}

    /* Takes the next piece into kept (the request's body) while the body
     * is within the limit; past it, kept is emptied and freed.  Returns
     * false once the bytes read pass drain_limit: read no more. */
    bool take(std::string_view piece, std::string &kept);
    /* The body went beyond the limit: it is to be refused (413). */
    bool refused() const { return refused_; }

  private:
    std::size_t limit_, drain_;
    std::uint64_t seen_ = 0; /* bytes read */
    bool refused_ = false;
};

} // namespace tavri_run

#endif
