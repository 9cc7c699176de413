/*
 * start_thread.cpp - starting a helper thread, a refusal reported.
 */
#include "start_thread.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace tavri_run
{

bool start_thread(std::thread &thread, std::function<void()> body, const std::string &what,
                  std::string &error)
{
    try {
        thread = std::thread(std::move(body));
        return true;
    } catch (const std::system_error &e) {
        /* The code is the errno of pthread_create (EAGAIN for a stack the
         * address space cannot hold); its text is strerror's. */
        const int code = e.code().value();
        error = "cannot start the thread that " + what + ": " +
                (code != 0 ? std::strerror(code) : std::string(e.what()));
        return false;
    }
}

} // namespace tavri_run
