/*
 * tavri.h - the tavri scene host's interface to its plug-ins.
 *
 * Functions carry the prefix TVF_, variables TVV_, records and shared-data
 * keys TVS_.  Everything here has C linkage so that plug-ins built by any
 * compiler can be loaded by the host.
 */
#ifndef TAVRI_H
#define TAVRI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One node of the scene: a flag word, a position and three rotation angles
 * (degrees). */
typedef struct TVS_NODE {
    int32_t attrib; /* flag word */
    double x, y, z; /* position */
    double P, Y, R; /* pitch, yaw, roll, degrees */
} TVS_NODE;

/* A scene: its nodes, selected by index. */
typedef struct TVS_SCENE {
    TVS_NODE *node_list; /* the scene's nodes */
    int32_t num_nodes;   /* number of elements of node_list */
} TVS_SCENE;

/* The host's record of a loaded plug-in. */
typedef struct TVS_PLUGIN {
    void *handle;   /* the plug-in module's opaque handle */
    int32_t argc;   /* number of argument texts */
    char **argv;    /* argument texts; argv[0] names the module, not an option */
} TVS_PLUGIN;

/* The host application's record, published under "TVS_KIVO". */
typedef struct TVS_KIVO {
    const char *application; /* name of the host application */
} TVS_KIVO;

/* Named shared data: the record published under name, or null. */
void *TVF_GetDataFromProcess(const char *name);

/* Index of the scene node called name in TVV_scene->node_list, -1 if none. */
int32_t TVF_GetNodeID(const char *name);

/* Records the version text of a plug-in. */
int32_t TVF_RegisterPluginVersion(TVS_PLUGIN *plugin, const char *version);

/* Installs func as a frame function of the plug-in with that module handle;
 * the host then calls it once per frame. */
int32_t TVF_InstallPluginFunction(void *handle, void (*func)(void), int32_t selector);

/* Host time in seconds. */
double TVF_GetSeconds(void);

/* Scene-modification bracket: every write of node fields lies between them. */
void TVF_BgnModifyScene(TVS_SCENE *scene);
void TVF_EndModifyScene(TVS_SCENE *scene);

/* Tells the host which fields of a node were written (inside the bracket):
 * 512 after rotations or z, 256 after x, y, z. */
void TVF_ModifiedNode(int32_t node, int32_t mask);

/* Host log: a finished message text with the emitting source file and line. */
void TVF_LogStatusF(const char *text, const char *file, int32_t line);
void TVF_LogWarningF(const char *text, const char *file, int32_t line);

/* Host function a plug-in's frame function calls on every return path. */
extern void (*TVF_ExecuteCore)(void);

/* The current scene; read anew at each use. */
extern TVS_SCENE *TVV_scene;

/* Non-zero enables the plug-ins' writes of inertial-position nodes. */
extern int32_t TVV_double_on;

/* The plug-in's entry point, looked up by the host after loading it. */
typedef int32_t (*TVF_InitializePluginFunc)(TVS_PLUGIN *plugin);

#ifdef __cplusplus
}
#endif

#endif /* TAVRI_H */
