// How the web engine's pages reach the screen: through an OpenGL context
// that the engine's renderer shares its textures through, made when the
// preview first needs it, or composed in software where OpenGL itself would
// only draw in software.
#pragma once

#include <QString>

// What the choice between the two depends on.
struct DisplayFacts
{
    // The windowing platform's name ("xcb", "wayland", ...).
    QString platform;
    // QT_QUICK_BACKEND (or the older QMLSCENE_DEVICE): the user's own
    // choice of how Qt Quick, and with it the engine, draws.
    QString quickBackend;
    // Whether the X server lets OpenGL drive a graphics processor (it offers
    // DRI3, DRI2 or NVIDIA's own GLX). Without, Mesa draws in software.
    bool directRendering = true;
};

// Whether the engine should compose its pages in software: where OpenGL
// would draw in software anyway, composing through it costs the program the
// driver's start and memory, and the engine a process of its own, for a
// slower page than the engine's own software compositor draws.
bool composesInSoftware(const DisplayFacts &facts);

// The facts of this process's display (one round trip to the X server).
DisplayFacts displayFacts();

// composesInSoftware(displayFacts()), asked once.
bool previewComposesInSoftware();

// Makes Qt's global share context if there is none yet (composing in
// software, one that is never created: the engine only reads its format).
// Call it before the web engine is loaded, with the application object
// alive.
void prepareGraphicsSharing();

// The same in two halves, for a caller that keeps the window's thread free:
// makeShareContext() makes the context, on any thread, and hands it to the
// window's thread; installShareContext() (on the window's thread) makes it
// the share context, or makes one there when `context` is null.
class QOpenGLContext;
QOpenGLContext *makeShareContext();
void installShareContext(QOpenGLContext *context);
