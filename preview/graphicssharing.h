// The OpenGL context that the web engine's renderer shares its textures
// through, made when the preview first needs it.
#pragma once

// Makes Qt's global share context if there is none yet. Call it before the
// web engine is loaded, with the application object alive.
void prepareGraphicsSharing();
