/*
 * standard_descriptors.h - descriptors 0, 1 and 2 kept occupied.
 *
 * A program started with standard input, output or error closed (2>&-)
 * would give the next file it opens that descriptor, and what it writes
 * to the closed stream would land in that file.  Opening /dev/null onto
 * each closed one first keeps every file where it belongs.
 */
#ifndef TAVRI_RUN_STANDARD_DESCRIPTORS_H
#define TAVRI_RUN_STANDARD_DESCRIPTORS_H

namespace tavri_run
{

/* Opens /dev/null onto each of descriptors 0, 1 and 2 that is closed.
 * False when one stays closed (/dev/null cannot be opened). */
bool keep_standard_descriptors_open();

} // namespace tavri_run

#endif
