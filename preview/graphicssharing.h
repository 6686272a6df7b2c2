// The OpenGL context that the web engine's renderer shares its textures
// through, made when the preview first needs it.
#pragma once

// Makes Qt's global share context if there is none yet. Call it before the
// web engine is loaded, with the application object alive.
void prepareGraphicsSharing();

// The same in two halves, for a caller that keeps the window's thread free:
// makeShareContext() makes the context, on any thread, and hands it to the
// window's thread; installShareContext() (on the window's thread) makes it
// the share context, or makes one there when `context` is null.
class QOpenGLContext;
QOpenGLContext *makeShareContext();
void installShareContext(QOpenGLContext *context);
