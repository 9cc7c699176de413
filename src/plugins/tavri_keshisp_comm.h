/*
 * tavri_keshisp_comm.h - the channel record of the KeshISP telemetry plug-in.
 *
 * KeshISP publishes one TAVRI_KESHISP_COMM record in the host's named shared
 * data under "TAVRI_KESHISP_COMM".  Other plug-ins ask it for single named
 * telemetry values through the one function of the record.
 */
#ifndef TAVRI_KESHISP_COMM_H
#define TAVRI_KESHISP_COMM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TAVRI_KESHISP_COMM {
    /* Writes the current value of the telemetry item called name into *value
     * and returns 0; any other status means no value was delivered. */
    int32_t (*TAVRI_GetKeshISPVal)(const char *name, double *value);
} TAVRI_KESHISP_COMM;

#ifdef __cplusplus
}
#endif

#endif /* TAVRI_KESHISP_COMM_H */
