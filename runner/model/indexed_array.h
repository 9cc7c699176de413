/*
 * indexed_array.h - a fixed array whose elements are named by the values
 * of a scoped enumeration (the channels of a telemetry row, the node
 * fields of a frame), and numbered by an int in a loop over all of them.
 */
#ifndef TAVRI_RUN_INDEXED_ARRAY_H
#define TAVRI_RUN_INDEXED_ARRAY_H

#include <array>
#include <cstddef>

namespace tavri_run
{

/* N elements of type T; a[Index::name] and a[k] (k = 0 .. N-1) are the
 * same element when the enumerator's value is k.  Laid out as T[N]. */
template <typename T, typename Index, int N>
struct IndexedArray : std::array<T, static_cast<std::size_t>(N)> {
    using std::array<T, static_cast<std::size_t>(N)>::operator[];
    constexpr T &operator[](Index i) { return (*this)[static_cast<std::size_t>(i)]; }
    constexpr const T &operator[](Index i) const { return (*this)[static_cast<std::size_t>(i)]; }
};

} // namespace tavri_run

#endif
