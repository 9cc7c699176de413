/*
 * element_set_text.h - element sets chosen out of what tests hold in
 * memory: a catalogue's text, its lines cut as the runner cuts the lines of
 * a file (kept_line), or sets already read.
 */
#ifndef ELEMENT_SET_TEXT_H
#define ELEMENT_SET_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "feeds/tle_catalogue.h"
#include "feeds/tle_parse.h"

/* The lines of text (a catalogue held whole), each as kept_line cuts it. */
inline ElementSetLineSource text_lines(std::string_view text)
{
    return [text, from = std::size_t{0}](std::string_view &line, bool &longer) mutable {
        if (from >= text.size())
            return false;
        std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos)
            end = text.size();
        const auto kept = kept_line(text.substr(from, end - from));
        line = kept.first;
        longer = kept.second;
        from = end + 1;
        return true;
    };
}

/* The choice out of text, the contents of a file named label: the same as
 * reading that file. */
inline bool choose_element_set_in_text(std::string_view text, const std::string &label,
                                       const std::string &selector, double run_epoch_unix,
                                       ElementSetChoice &choice, std::string &error)
{
    return choose_element_set(text_lines(text), label, selector, run_epoch_unix, choice, error);
}

/* The choice among sets read already, in file order. */
inline bool choose_element_set_among(const std::vector<ElementSet> &sets, const std::string &label,
                                     const std::string &selector, double run_epoch_unix,
                                     ElementSetChoice &choice, std::string &error)
{
    ElementSetChooser chooser(label, selector, run_epoch_unix);
    for (const ElementSet &set : sets)
        chooser.take(set);
    return chooser.choose(choice, error);
}

#endif
