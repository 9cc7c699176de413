/*
 * plugin_log.h - host-log calls of the plug-in.
 *
 * Every message carries the emitting source name and the line of the call.
 * Formatted messages are written into LogBuffer with a bounded call first, so
 * that no value, however long its printed form, can overrun the buffer.
 */
#ifndef PLUGIN_LOG_H
#define PLUGIN_LOG_H

#include <stdio.h>

#include <stdint.h>

#include "tavri.h"

#define VENDRA_SOURCE "tavri_vendra"

/* Non-zero while the plug-in's messages are held back (plugin_state.cpp). */
extern int32_t log_silenced;

/* Holds the plug-in's messages back for its lifetime (nests). */
struct LogSilence {
    LogSilence() { ++log_silenced; }
    ~LogSilence() { --log_silenced; }
    LogSilence(const LogSilence &) = delete;
    LogSilence &operator=(const LogSilence &) = delete;
};

#define VENDRA_STATUS(text)                                                                        \
    do {                                                                                           \
        if (!log_silenced)                                                                         \
            TVF_LogStatusF((text), VENDRA_SOURCE, __LINE__);                                       \
    } while (0)
#define VENDRA_WARNING(text)                                                                       \
    do {                                                                                           \
        if (!log_silenced)                                                                         \
            TVF_LogWarningF((text), VENDRA_SOURCE, __LINE__);                                      \
    } while (0)

#define VENDRA_STATUSF(...)                                                                        \
    do {                                                                                           \
        if (!log_silenced) {                                                                       \
            snprintf(LogBuffer, sizeof LogBuffer, __VA_ARGS__);                                    \
            TVF_LogStatusF(LogBuffer, VENDRA_SOURCE, __LINE__);                                    \
        }                                                                                          \
    } while (0)

#define VENDRA_WARNINGF(...)                                                                       \
    do {                                                                                           \
        if (!log_silenced) {                                                                       \
            snprintf(LogBuffer, sizeof LogBuffer, __VA_ARGS__);                                    \
            TVF_LogWarningF(LogBuffer, VENDRA_SOURCE, __LINE__);                                   \
        }                                                                                          \
    } while (0)

#endif /* PLUGIN_LOG_H */
