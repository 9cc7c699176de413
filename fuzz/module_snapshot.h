/*
 * module_snapshot.h - puts a loaded module's file-scope state back as it
 * was, so that every fuzz input starts from a freshly loaded plug-in.
 *
 * The state of a module is its .data and .bss sections (file-scope and
 * function-local static variables).  save() copies them once, right after
 * loading; restore() writes the copy back.
 */
#ifndef MODULE_SNAPSHOT_H
#define MODULE_SNAPSHOT_H

#include <cstdint>
#include <string>

namespace module_snapshot
{
/* Finds the loaded module with this path and saves its .data and .bss.
 * Returns false, with the reason in *why, when it cannot. */
bool save(const std::string &path, std::string *why);
/* Writes the saved bytes back. */
void restore();
/* Bytes saved. */
std::size_t size();
/* Address range of the module's loaded segments. */
std::uintptr_t begin();
std::uintptr_t end();
} // namespace module_snapshot

#endif
