/*
 * start_thread.h - starting a helper thread of the runner, with the
 * system's refusal (too little memory for its stack, too many threads) as
 * a reason to report instead of an exception.
 */
#ifndef TAVRI_RUN_START_THREAD_H
#define TAVRI_RUN_START_THREAD_H

#include <functional>
#include <string>
#include <thread>

namespace tavri_run
{

/* Starts thread running body.  Given: what the thread does, as the end of
 * "cannot start the thread that ..." (e.g. "writes the file").  Returns
 * false with error "cannot start the thread that WHAT: REASON" (the
 * system's reason, e.g. "Resource temporarily unavailable") when the
 * system refuses; thread is then left as it was (not joinable). */
bool start_thread(std::thread &thread, std::function<void()> body, const std::string &what,
                  std::string &error);

} // namespace tavri_run

#endif
