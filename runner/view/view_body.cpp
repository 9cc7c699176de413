/*
 * view_body.cpp - a request body within its bound.
 */
#include "view_body.h"

namespace tavri_run
{

bool ViewBody::take(std::string_view piece, std::string &kept)
{
    if (!refused_ && kept.size() + piece.size() > limit_) {
        refused_ = true;
        std::string().swap(kept);
    }
    seen_ += piece.size();
    if (!refused_)
        kept.append(piece);
    return seen_ <= drain_;
}

} // namespace tavri_run
