/*
 * view_router.cpp - deciding the viewer's answers.
 */
#include "view_router.h"

#include "view_answer.h"
#include "view_controls.h"

namespace tavri_run
{

namespace
{

/* Gives a stream place back when the stream's answer is dropped. */
class BroadcastSlot : public ViewSlot
{
  public:
    BroadcastSlot(ViewBroadcast &broadcast, std::uint64_t stream)
        : broadcast_(broadcast), stream_(stream)
    {
    }
    // Runs when the response holding the slot is dropped or when handle() resets it for HEAD, so
    // each attach in events() is matched by one detach.
    ~BroadcastSlot() override { broadcast_.detach(stream_); }

  private:
    ViewBroadcast &broadcast_;
    std::uint64_t stream_;
};

// A std::string, not a literal, so that the method reference in handle() can bind to it or to
// request.method without a copy.
const std::string GET = "GET";

const char *const NEEDS_TOKEN =
    "this request lacks the run's token: open the URL the run printed (with ?token=...)\n";

} // namespace

/* A request a browser's page made: browsers say where it comes from
 * (Sec-Fetch-Site, and Origin on every POST); a program such as curl
 * says neither. */
bool ViewRouter::from_a_page(const ViewRequest &request)
{
    // Presence alone counts: the values are not looked at here.
    return find_header(request, "Sec-Fetch-Site") != nullptr ||
           find_header(request, "Origin") != nullptr;
}

/* Whether the request names a stream place held now. */
bool ViewRouter::streams_to(const ViewRequest &request) const
{
    const std::string *named = find_header(request, VIEW_STREAM_HEADER);
    // Digits only, since stoull would take "-1" and wrap it to the largest number. At most 19 of
    // them, since 9999999999999999999 still fits 64 bits while 20 digits may not, and stoull would
    // then throw.
    if (named == nullptr || named->empty() || named->size() > 19 ||
        named->find_first_not_of("0123456789") != std::string::npos)
        return false;
    return broadcast_.streaming(std::stoull(*named));
}

ViewResponse ViewRouter::handle(const ViewRequest &request)
{
    /* HEAD is answered as GET, the server sending the head alone; a
     * stream's place is given back at once. */
    const bool head = request.method == "HEAD";
    const std::string &method = head ? GET : request.method;
    ViewResponse r;
    // Tested before any route, so a wrong Host gets 403 even for an asset or an unknown path.
    if (!host_allowed(access_, request))
        r = view_text_answer(403, "the Host of this request does not name this viewer\n");
    else if (method == "GET" && request.path == "/events")
        r = events(request);
    else if (method == "POST" && request.path.rfind("/control/", 0) == 0)
        r = control(request);
    else if (method == "GET") {
        if (const ViewAsset *asset = assets_.find(request.path)) {
            r.headers.emplace_back("Content-Type", asset->content_type);
            // Only a pointer is kept, and the server sends these bytes without copying them, so
            // the asset must stay in place and unchanged until the answer has gone out.
            r.shared_body = &asset->body;
        } else {
            r = view_text_answer(404, "not found\n");
        }
    } else if (method == "POST") {
        r = view_text_answer(404, "not found\n");
    } else {
        r = view_text_answer(405, "only GET, HEAD and POST\n");
        r.headers.emplace_back("Allow", "GET, HEAD, POST");
    }
    // events() took a real place, so HEAD gets the same 403, 503 or 410 as GET. The slot must be
    // emptied here because the server starts a stream for any answer that holds one; endless makes
    // it send the headers alone.
    if (head && r.slot) {
        r.slot.reset();
        r.endless = true;
    }
    view_guard_headers(r);
    return r;
}

ViewResponse ViewRouter::events(const ViewRequest &request)
{
    // Checked before attach, so a request without the token never takes a place.
    if (!token_given(access_, request, true))
        return view_text_answer(403, NEEDS_TOKEN);
    std::uint64_t stream = 0;
    switch (broadcast_.attach(&stream)) {
    case ViewBroadcast::Attach::full: {
        ViewResponse r = view_text_answer(
            503, "too many viewers: " + std::to_string(ViewBroadcast::MAX_CLIENTS) +
                     " browsers are connected, the most this run serves\n");
        r.headers.emplace_back("Retry-After", std::to_string(VIEW_RETRY_AFTER_S));
        return r;
    }
    case ViewBroadcast::Attach::ended:
        return view_text_answer(410, "the run has ended\n");
    case ViewBroadcast::Attach::attached:
        break;
    }
    ViewResponse r;
    r.headers.emplace_back("Content-Type", "text/event-stream");
    r.headers.emplace_back("X-Accel-Buffering", "no");
    /* The page's controls name the stream they come with. */
    r.headers.emplace_back(VIEW_STREAM_HEADER, std::to_string(stream));
    // From here the response owns the place, and the server keeps the response until the stream is
    // gone.
    r.slot = std::make_unique<BroadcastSlot>(broadcast_, stream);
    return r;
}

ViewResponse ViewRouter::control(const ViewRequest &request)
{
    if (!origin_allowed(access_, request))
        return view_text_answer(403, "a control from another site's page is refused\n");
    if (!token_given(access_, request, false))
        return view_text_answer(403, std::string("a control needs the run's token in the ") +
                                         VIEW_TOKEN_HEADER + " header\n");
    // A page must hold a stream as well as the token; a program that sends neither header needs
    // the token alone.
    if (from_a_page(request) && !streams_to(request))
        return view_text_answer(
            403, "this page has no place on the run's stream (" +
                     std::to_string(ViewBroadcast::MAX_CLIENTS) +
                     " browsers watch, the most served), so it cannot drive the run it cannot "
                     "watch; close another viewer\n");
    // handle() has matched the nine characters of "/control/", so substr cannot throw:
    // "/control/observer" gives "observer", and a bare "/control/" gives an empty action.
    const std::string_view action = std::string_view(request.path).substr(9);
    // With no place set, "observer" goes on to view_control like any other name.
    if (action == "observer" && place_ != nullptr)
        return place_control(request, *place_);
    return view_control(action, request, pacer_);
}

} // namespace tavri_run
