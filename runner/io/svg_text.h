/*
 * svg_text.h - writing the runner's SVG pictures: formatted text into an
 * output file whatever its length, and plain text made safe for XML.
 */
#ifndef TAVRI_RUN_SVG_TEXT_H
#define TAVRI_RUN_SVG_TEXT_H

#include <cstdio>
#include <string>

#include "output_file.h"

namespace tavri_run
{

/* printf into the file; text of any length is written whole. */
void svg_put(OutputFile &file, const char *format, ...) __attribute__((format(printf, 2, 3)));

/* Text for XML character data or an attribute value: &, <, >, and quotes
 * escaped; bytes that are not well-formed UTF-8 and characters XML 1.0
 * does not allow (control characters other than tab, line feed and
 * carriage return) replaced by U+FFFD, so that any file name can be
 * shown. */
std::string xml_escaped(const std::string &text);

} // namespace tavri_run

#endif
