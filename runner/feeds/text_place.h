/*
 * text_place.h - where in a message a value was written.
 */
#ifndef TAVRI_RUN_TEXT_PLACE_H
#define TAVRI_RUN_TEXT_PLACE_H

namespace tavri_run
{

/* Line and column from 1 (0: no place). */
struct TextPlace {
    int line = 0, column = 0;
};

} // namespace tavri_run

#endif
