/*
 * failing_thread.cpp - a library preloaded into tavri-run by its tests
 * (LD_PRELOAD): the Nth call of pthread_create in the process, N the
 * number in the environment variable TAVRI_TEST_FAILING_THREAD, creates no
 * thread and returns EAGAIN, as the system does when the address space
 * cannot hold another thread's stack (ulimit -v, a huge ulimit -s).  Every
 * other call is the C library's.
 */
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdlib.h>

#include <atomic>

namespace
{

using CreateFunction = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);

std::atomic<long> calls{0};

} // namespace

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attributes,
                              void *(*start)(void *), void *argument)
{
    static const CreateFunction real =
        reinterpret_cast<CreateFunction>(dlsym(RTLD_NEXT, "pthread_create"));
    const char *failing = getenv("TAVRI_TEST_FAILING_THREAD");
    const long call = ++calls;
    if (failing != nullptr && call == strtol(failing, nullptr, 10))
        return EAGAIN;
    return real(thread, attributes, start, argument);
}
