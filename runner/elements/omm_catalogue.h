/*
 * omm_catalogue.h - one element set chosen out of a file of orbit
 * mean-elements messages, by the rules of every catalogue
 * (element_set_chooser.h): a record is a set, a malformed record a
 * malformed set.
 * The file is held whole (a public catalogue of 10 000 records is about
 * 7 MB as JSON, 2 MB as CSV).
 */
#ifndef TAVRI_RUN_OMM_CATALOGUE_H
#define TAVRI_RUN_OMM_CATALOGUE_H

#include <string>
#include <string_view>
#include <vector>

#include "element_set_chooser.h"
#include "omm_readers.h"

namespace tavri_run
{

/* Bytes of a message file read at most. */
constexpr std::size_t OMM_FILE_MOST = 512u << 20;

/* Given: text, a whole file named label in encoding (not two_line), the
 * selector and the run's start as ElementSetChooser takes them.
 * Returned: choice.  False with the file's fault ("LABEL: line L, column
 * C: what", "LABEL: record R: what") or the choice's refusal. */
bool choose_omm_element_set(std::string_view text, ElementSetEncoding encoding,
                            const std::string &label, const std::string &selector,
                            double run_epoch_unix, ElementSetChoice &choice, std::string &error);

/* The sets of a whole message file in file order, every record well
 * formed.  False with the first fault, as above. */
bool parse_omm_element_sets(std::string_view text, ElementSetEncoding encoding,
                            const std::string &label, std::vector<ElementSet> &sets,
                            std::string &error);

} // namespace tavri_run

#endif
