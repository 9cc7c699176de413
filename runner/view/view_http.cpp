/*
 * view_http.cpp - requests and answers of the viewer as values.
 */
#include "view_http.h"

namespace tavri_run
{

// Works on ASCII letters alone and does not depend on the locale; other bytes come back as they
// are.
char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_header_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // The sizes are known to be equal here, so one index serves both texts.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    return true;
}

namespace
{

// Gives 0 to 15, or -1 for a character that is no hex digit.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = ascii_lower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

/* %-decodes text ('+' is a blank); false on a broken escape. */
bool form_decode(std::string_view text, std::string &out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] != '%') {
            out += text[i];
        } else {
            // Both digits must lie inside the text: "%4" fails here, while "%41" gives 4 * 16 + 1
            // = 65, the letter A.
            if (i + 2 >= text.size())
                return false;
            const int hi = hex_digit(text[i + 1]), lo = hex_digit(text[i + 2]);
            if (hi < 0 || lo < 0)
                return false;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        }
    }
    return true;
}

} // namespace

// The pointer leads into request.headers and holds only while these stay unchanged.
const std::string *find_header(const ViewRequest &request, std::string_view name)
{
    for (const auto &[n, v] : request.headers)
        if (same_header_name(n, name))
            return &v;
    return nullptr;
}

// The text is split at '&' and '=' before decoding, so an escaped "%26" stays part of its value.
// The first pair with the name decides: "value=60&value=5" gives 60, and a broken first value
// gives false without trying the second.
bool form_value(std::string_view text, std::string_view name, std::string &value)
{
    while (!text.empty()) {
        const std::size_t amp = text.find('&');
        const std::string_view pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        const std::size_t eq = pair.find('=');
        std::string key;
        // A pair whose key has a broken escape is skipped, not taken as an error of the whole
        // text.
        if (!form_decode(pair.substr(0, eq), key) || key != name)
            continue;
        // A name without '=' counts as present with an empty value.
        return form_decode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1),
                           value);
    }
    return false;
}

} // namespace tavri_run
