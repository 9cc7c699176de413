/*
 * view_access.cpp - the Host, token and Origin checks of the viewer.
 */
#include "view_access.h"

#include <cstdint>
#include <random>
#include <vector>

namespace tavri_run
{

namespace
{

// Changes ASCII letters only, whatever the locale; other bytes stay as they are.
std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A colon marks an IPv6 address, which a Host value writes in brackets: ::1 becomes [::1].
std::string bracketed(const std::string &address)
{
    return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

/* The Host values that name this server. */
std::vector<std::string> own_hosts(const ViewAccess &access, const ViewRequest &request)
{
    // The loopback names are accepted whatever address is bound.
    std::vector<std::string> names = {"localhost", "127.0.0.1", "[::1]",
                                      lowered(bracketed(access.bound))};
    if (!request.local.empty())
        names.push_back(lowered(bracketed(request.local)));
    std::vector<std::string> hosts;
    for (const std::string &name : names) {
        hosts.push_back(name + ":" + std::to_string(access.port));
        // Browsers leave out HTTP's default port, so the bare name counts at port 80 but not at
        // 8765.
        if (access.port == 80)
            hosts.push_back(name);
    }
    return hosts;
}

bool is_own_host(const ViewAccess &access, const ViewRequest &request, const std::string &host)
{
    // The whole text must match, port included: "LocalHost:8765" passes at port 8765, while a
    // foreign name that resolves to this machine does not.
    const std::string wanted = lowered(host);
    for (const std::string &h : own_hosts(access, request))
        if (h == wanted)
            return true;
    return false;
}

/* Compares in a time that does not depend on where the texts differ. */
bool same_secret(std::string_view given, const std::string &secret)
{
    // An empty secret matches nothing, so an unset token admits no request.
    if (secret.empty() || given.size() != secret.size())
        return false;
    unsigned char differ = 0;
    // Gathers the differing bits of every byte without leaving early; the result is zero only when
    // all bytes agree.
    for (std::size_t i = 0; i < secret.size(); ++i)
        differ |= static_cast<unsigned char>(given[i] ^ secret[i]);
    return differ == 0;
}

} // namespace

std::string make_view_token()
{
    std::random_device source; /* /dev/urandom on Linux */
    static const char digits[] = "0123456789abcdef";
    std::string token;
    // Four 32-bit words of eight digits give 32 hex digits, lowest nibble first: 0x1234abcd is
    // written "dcba4321".
    for (int word = 0; word < 4; ++word) {
        const std::uint32_t bits = source();
        for (int nibble = 0; nibble < 8; ++nibble)
            token += digits[(bits >> (4 * nibble)) & 0xf];
    }
    return token;
}

bool host_allowed(const ViewAccess &access, const ViewRequest &request)
{
    const std::string *host = find_header(request, "Host");
    return host != nullptr && is_own_host(access, request, *host);
}

bool token_given(const ViewAccess &access, const ViewRequest &request, bool query_too)
{
    // When the header is present it decides alone; a wrong one is not made good by a right token
    // in the query.
    if (const std::string *header = find_header(request, VIEW_TOKEN_HEADER))
        return same_secret(*header, access.token);
    std::string value;
    return query_too && form_value(request.query, "token", value) &&
           same_secret(value, access.token);
}

bool origin_allowed(const ViewAccess &access, const ViewRequest &request)
{
    // "none" is a request the user began, such as a typed address; "same-site" and "cross-site"
    // are refused. Without the header, Origin decides.
    if (const std::string *site = find_header(request, "Sec-Fetch-Site"))
        if (*site != "same-origin" && *site != "none")
            return false;
    const std::string *origin = find_header(request, "Origin");
    if (origin == nullptr)
        return true;
    const std::string scheme = "http://";
    // The scheme test comes first, so a short value such as "null" fails before substr could
    // throw.
    return origin->compare(0, scheme.size(), scheme) == 0 &&
           is_own_host(access, request, origin->substr(scheme.size()));
}

} // namespace tavri_run
