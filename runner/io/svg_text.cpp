/*
 * svg_text.cpp - formatted and escaped SVG text.
 */
#include "svg_text.h"

#include <cstdarg>
#include <vector>

namespace tavri_run
{

namespace
{

// Prepares text for SVG pictures. svg_put formats like printf and passes the result to the output
// file in one write, while xml_escaped turns arbitrary bytes into UTF-8 that can stand in XML,
// stepping through its input by the lengths utf8_length reports. svg_put does no escaping itself,
// so text that may hold markup characters has to pass through xml_escaped before it becomes an
// argument.
constexpr const char *REPLACEMENT = "\xEF\xBF\xBD"; /* U+FFFD */

/* Length of the well-formed UTF-8 sequence at text[i] (RFC 3629: no
 * overlong forms, no surrogates, nothing above U+10FFFF), or 0. */
std::size_t utf8_length(const std::string &text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(i);
    std::size_t n;
    unsigned lowest, code;
    if (b < 0x80)
        return 1;
    // C0 and C1 could only begin overlong forms, and F5 upwards would exceed U+10FFFF.
    if (b >= 0xC2 && b <= 0xDF)
        n = 2, code = b & 0x1Fu, lowest = 0x80;
    else if (b >= 0xE0 && b <= 0xEF)
        n = 3, code = b & 0x0Fu, lowest = 0x800;
    else if (b >= 0xF0 && b <= 0xF4)
        n = 4, code = b & 0x07u, lowest = 0x10000;
    else
        return 0;
    if (i + n > text.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0u) != 0x80u)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    // E0 80 AF decodes to 0x2F, below 0x800, so it is refused as overlong. U+FFFE and U+FFFF are
    // refused because XML 1.0 excludes them.
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
        code == 0xFFFF)
        return 0;
    return n;
}

} // namespace

void svg_put(OutputFile &file, const char *format, ...)
{
    char text[512];
    va_list args, again;
    va_start(args, format);
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return;
    }
    // n leaves out the terminating zero: 511 characters still fit, 512 take the vector.
    if (static_cast<std::size_t>(n) < sizeof text) {
        file.write(std::string_view(text, static_cast<std::size_t>(n)));
    } else {
        std::vector<char> long_text(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(long_text.data(), long_text.size(), format, again);
        file.write(std::string_view(long_text.data(), static_cast<std::size_t>(n)));
    }
    va_end(again);
}

std::string xml_escaped(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const std::size_t n = utf8_length(text, i);
        // Skipping a single byte lets decoding resume at the next valid lead byte; a cut-off E2 82
        // yields two replacements.
        if (n == 0) {
            out += REPLACEMENT;
            ++i;
            continue;
        }
        if (n > 1) {
            out.append(text, i, n);
            i += n;
            continue;
        }
        ++i;
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
                out += REPLACEMENT;
            else
                out += c;
        }
    }
    return out;
}

} // namespace tavri_run
