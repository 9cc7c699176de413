/*
 * standard_descriptors.cpp - /dev/null onto closed standard descriptors.
 */
#include "standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tavri_run
{

bool keep_standard_descriptors_open()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        /* open gives the lowest free descriptor: this one, as those below
         * it are open by now. */
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened < 0)
            return false;
        if (opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
    return true;
}

} // namespace tavri_run
