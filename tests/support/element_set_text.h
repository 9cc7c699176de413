/*
 * element_set_text.h - element sets chosen out of what tests hold in
 * memory: a catalogue's text (its lines as text_lines gives them), or sets
 * already read.
 */
#ifndef ELEMENT_SET_TEXT_H
#define ELEMENT_SET_TEXT_H

#include <string>
#include <string_view>
#include <vector>

#include "elements/tle_catalogue.h"
#include "elements/tle_parse.h"

/* The choice out of text, the contents of a file named label: the same as
 * reading that file (its encoding told from its content). */
inline bool choose_element_set_in_text(std::string_view text, const std::string &label,
                                       const std::string &selector, double run_epoch_unix,
                                       tavri_run::ElementSetChoice &choice, std::string &error)
{
    return tavri_run::choose_element_set_in_any_text(text, label, selector, run_epoch_unix, choice,
                                                     error);
}

/* The choice among sets read already, in file order. */
inline bool choose_element_set_among(const std::vector<tavri_run::ElementSet> &sets,
                                     const std::string &label, const std::string &selector,
                                     double run_epoch_unix, tavri_run::ElementSetChoice &choice,
                                     std::string &error)
{
    tavri_run::ElementSetChooser chooser(label, selector, run_epoch_unix);
    for (const tavri_run::ElementSet &set : sets)
        chooser.take(set);
    return chooser.choose(choice, error);
}

#endif
