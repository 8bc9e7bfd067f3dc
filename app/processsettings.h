#pragma once

#include <QtGlobal>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// What the program sets for its process before it makes its application
// object: main() does it, and so does a benchmark that runs the application
// object in a process of its own, so that it measures the program. A setting
// of the scene graph that the user's environment already holds stays.
inline void applyProcessSettings()
{
#ifdef __GLIBC__
    // Large buffers (the cache file read, the load's copies of its document,
    // decoded images) get pages of their own, given back whole when freed.
    // By default the C library raises this threshold at the first such free,
    // after which those buffers come from the heaps, among the products made
    // at the same time, and keep the pages around them resident.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
#endif
    // A distance-field glyph texture that grows is refilled from its copy in
    // memory instead of by a framebuffer blit, whose shader program every
    // font's cache would compile on the render thread at its first growth:
    // with a software renderer (llvmpipe) each costs a frame tens of ms.
    if (!qEnvironmentVariableIsSet("QML_USE_GLYPHCACHE_WORKAROUND"))
        qputenv("QML_USE_GLYPHCACHE_WORKAROUND", "1");
    // No part of a scene is batched apart from the window (a "batch root"):
    // the renderer makes one of a moving item with many descendants, such as
    // the content of a list or grid, and draws each item of it more than a
    // million pixels from its origin (a library's later rows) on its own,
    // under programs it compiles at their first use (a frame of tens of ms
    // each with llvmpipe). Batched in window coordinates, every item keeps
    // its batch; a scroll moves the vertices of the rows laid out, no more.
    if (!qEnvironmentVariableIsSet("QSG_RENDERER_BATCH_NODE_THRESHOLD"))
        qputenv("QSG_RENDERER_BATCH_NODE_THRESHOLD", "2147483647");
    if (!qEnvironmentVariableIsSet("QSG_RENDERER_BATCH_VERTEX_THRESHOLD"))
        qputenv("QSG_RENDERER_BATCH_VERTEX_THRESHOLD", "2147483647");
}
