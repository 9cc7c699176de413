/*
 * tle_catalogue.h - choosing one element set of a catalogue (a file of
 * many sets), read line by line in bounded memory: only the set chosen so
 * far is kept, however many the file holds.
 *
 * The choice is ElementSetChooser's (element_set_chooser.h).
 */
#ifndef TAVRI_RUN_TLE_CATALOGUE_H
#define TAVRI_RUN_TLE_CATALOGUE_H

#include <string>
#include <string_view>

#include "element_set_chooser.h"
#include "tle_parse.h"

namespace tavri_run
{

/* The set the selector names among the lines of source, a file named
 * label, chosen as ElementSetChooser chooses; lines are taken only until
 * the choice is decided.  False with the choice's refusal, or "LABEL: line
 * L, column C: what". */
bool choose_element_set(const ElementSetLineSource &source, const std::string &label,
                        const std::string &selector, double run_epoch_unix,
                        ElementSetChoice &choice, std::string &error);

/* Reads the element-set file at path (a regular file; anything else is
 * refused before a byte is read) and chooses its set: two- and three-line
 * sets read line by line, orbit mean-elements messages (their encoding
 * told from the first 4 kB) held whole.  False with the
 * reason: "PATH: cannot open: REASON", "PATH is a directory ...", "PATH is
 * a character device, not a regular file ...", "PATH: line L, column C:
 * what", or the choice's refusal. */
bool read_chosen_element_set(const std::string &path, const std::string &selector,
                             double run_epoch_unix, ElementSetChoice &choice, std::string &error);

/* The same choice out of a file's text held whole, in any encoding. */
bool choose_element_set_in_any_text(std::string_view text, const std::string &label,
                                    const std::string &selector, double run_epoch_unix,
                                    ElementSetChoice &choice, std::string &error);

} // namespace tavri_run

#endif
