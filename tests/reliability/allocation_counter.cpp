/*
 * Tallies heap requests while a switch is on, by one of two routes chosen at compile time. Both
 * routes end in note_allocation, which tests the switch and adds to a running total that is never
 * reset, so a caller compares count() before and after its window. Without the sanitizer, the C
 * allocation functions are defined here and operator new is built on them, so a request through
 * either is tallied once. With it, a hook registered during static initialization does the
 * tallying.
 */
#include "allocation_counter.h"

#include <cstddef>
#include <new>

namespace
{
// Both have constant initializers, so allocations made before any constructor runs find them
// ready.
bool counting = false;
std::int64_t counted = 0;

void note_allocation()
{
    if (counting)
        ++counted;
}
} // namespace

namespace allocation_counter
{
void start()
{
    counting = true;
}
void stop()
{
    counting = false;
}
std::int64_t count()
{
    return counted;
}
} // namespace allocation_counter

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VENDRA_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// The same value as above, so a compiler that passes both tests sees a permitted identical
// redefinition.
#define VENDRA_ASAN 1
#endif

#ifdef VENDRA_ASAN

/* The sanitizer calls the hook for every block its allocator hands out:
 * malloc, calloc, realloc, the aligned allocators and operator new. */
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void *,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void *));

namespace
{
void on_malloc(const volatile void *, std::size_t)
{
    note_allocation();
}
void on_free(const volatile void *) {}
// Exists for its initializer, which registers the hooks before main.
[[maybe_unused]] const int hooks_installed =
    __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
} // namespace

#else

extern "C" {
// The definitions below must delegate to these names; calling malloc from malloc would recurse
// without end.
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *block, std::size_t size);
void *__libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void *block);

void *malloc(std::size_t size)
{
    note_allocation();
    return __libc_malloc(size);
}
void *calloc(std::size_t count, std::size_t size)
{
    note_allocation();
    return __libc_calloc(count, size);
}
// Counts one per call, even if the block is resized in place.
void *realloc(void *block, std::size_t size)
{
    note_allocation();
    return __libc_realloc(block, size);
}
void *memalign(std::size_t alignment, std::size_t size)
{
    note_allocation();
    return __libc_memalign(alignment, size);
}
void *aligned_alloc(std::size_t alignment, std::size_t size)
{
    note_allocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void **block, std::size_t alignment, std::size_t size)
{
    note_allocation();
    void *p = __libc_memalign(alignment, size);
    // Failure is returned as a code and leaves *block untouched, though the request has already
    // been counted.
    if (p == nullptr)
        return 12; /* ENOMEM */
    *block = p;
    return 0;
}
void free(void *block)
{
    __libc_free(block);
}
} // extern "C"

/* Global operator new and delete on the counting malloc and free. */
void *operator new(std::size_t size)
{
    // malloc(0) may return null, so size 0 becomes 1 and null can only mean failure.
    if (void *p = malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size)
{
    return operator new(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return malloc(size == 0 ? 1 : size);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    return malloc(size == 0 ? 1 : size);
}
void *operator new(std::size_t size, std::align_val_t alignment)
{
    if (void *p = memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size, std::align_val_t alignment)
{
    return operator new(size, alignment);
}
void operator delete(void *block) noexcept
{
    free(block);
}
void operator delete[](void *block) noexcept
{
    free(block);
}
void operator delete(void *block, std::size_t) noexcept
{
    free(block);
}
void operator delete[](void *block, std::size_t) noexcept
{
    free(block);
}
void operator delete(void *block, std::align_val_t) noexcept
{
    // memalign blocks go back through the same free, so the alignment is not needed.
    free(block);
}
void operator delete[](void *block, std::align_val_t) noexcept
{
    free(block);
}
void operator delete(void *block, std::size_t, std::align_val_t) noexcept
{
    free(block);
}
void operator delete[](void *block, std::size_t, std::align_val_t) noexcept
{
    free(block);
}

#endif
