/*
 * run_signals.h - the signals that stop a run: Ctrl-C (SIGINT).  While
 * installed, such a signal only sets a flag; the frame loop and every wait
 * of the run look at it and end the run with complete files.
 */
#ifndef TAVRI_RUN_RUN_SIGNALS_H
#define TAVRI_RUN_RUN_SIGNALS_H

namespace run_signals
{

/* Catches the stopping signals, clearing any earlier request. */
void install();
/* Gives the signals their previous handling back. */
void restore();
/* True once a stopping signal came since install. */
bool stop_requested();

} // namespace run_signals

#endif
