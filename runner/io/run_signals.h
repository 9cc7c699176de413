/*
 * run_signals.h - the signals that stop a run: Ctrl-C (SIGINT), SIGTERM
 * and SIGHUP.  While installed, such a signal only records itself; the
 * frame loop and every wait of the run look at the record and end the run
 * with complete files.  The run then exits with 128 + the signal's number
 * (130, 143, 129), as a shell reports a program the signal ended.  Writing
 * to a pipe nobody reads gives a write error instead of SIGPIPE meanwhile.
 */
#ifndef TAVRI_RUN_RUN_SIGNALS_H
#define TAVRI_RUN_RUN_SIGNALS_H

namespace tavri_run
{

namespace run_signals
{

/* Exit statuses of a run stopped by each signal. */
constexpr int EXIT_INTERRUPT = 130; /* SIGINT, Ctrl-C */
constexpr int EXIT_HANGUP = 129;    /* SIGHUP */
constexpr int EXIT_TERMINATE = 143; /* SIGTERM */

/* Catches the stopping signals, clearing any earlier request. */
void install();
/* Gives the signals their previous handling back; once a stopping signal
 * came, they stay caught instead (with system calls restarted), so that a
 * later one cannot change how the program ends. */
void restore();
/* From the end of a run's frames and files to the program's end: every
 * stopping signal is only recorded (the first decides), with system calls
 * restarted, so that the summary is written whole and names it; writing to
 * a pipe nobody reads stays a write error. */
void hold();
/* For the rest of the program, a write to a pipe nobody reads (SIGPIPE)
 * and one beyond the limit of a file's size (SIGXFSZ, ulimit -f) fail
 * with EPIPE and EFBIG, reported like any failed output, instead of
 * ending the process. */
void ignore_output_signals();
/* True once a stopping signal came since install. */
bool stop_requested();
/* The first stopping signal that came since install, or 0. */
int stop_signal();
/* The exit status for a run the first stopping signal ended (128 + its
 * number), or 0 when none came. */
int exit_status();
/* The signal's name for messages ("SIGTERM"), or "a signal". */
const char *signal_name(int signal);
/* Blocks the stopping signals in the calling thread (for helper threads,
 * so that a signal interrupts the frame loop's thread). */
void block_in_this_thread();

} // namespace run_signals

} // namespace tavri_run

#endif
