/*
 * run_signals.cpp - stopping signals as a flag.
 */
#include "run_signals.h"

#include <csignal>

namespace
{

// Turns SIGINT into a polled flag: install saves the old action, the handler stores 1, and restore
// puts back what install saved.
volatile std::sig_atomic_t stop_flag = 0;
struct sigaction previous_int = {};

extern "C" void on_stop_signal(int)
{
    stop_flag = 1;
}

} // namespace

namespace run_signals
{

void install()
{
    // Cleared before the handler goes in, so no new request is wiped.
    stop_flag = 0;
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous_int);
}

void restore()
{
    sigaction(SIGINT, &previous_int, nullptr);
}

bool stop_requested()
{
    return stop_flag != 0;
}

} // namespace run_signals
