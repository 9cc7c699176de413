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

#include "tavri.h"

#define VENDRA_SOURCE "tavri_vendra"

#define VENDRA_STATUS(text) TVF_LogStatusF((text), VENDRA_SOURCE, __LINE__)
#define VENDRA_WARNING(text) TVF_LogWarningF((text), VENDRA_SOURCE, __LINE__)

#define VENDRA_STATUSF(...)                                                                        \
    do {                                                                                           \
        snprintf(LogBuffer, sizeof LogBuffer, __VA_ARGS__);                                        \
        TVF_LogStatusF(LogBuffer, VENDRA_SOURCE, __LINE__);                                        \
    } while (0)

#define VENDRA_WARNINGF(...)                                                                       \
    do {                                                                                           \
        snprintf(LogBuffer, sizeof LogBuffer, __VA_ARGS__);                                        \
        TVF_LogWarningF(LogBuffer, VENDRA_SOURCE, __LINE__);                                       \
    } while (0)

#endif /* PLUGIN_LOG_H */
