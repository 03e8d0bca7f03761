#pragma once
// OpenGL entry points for the renderer's sources (not a public header). glvnd's libOpenGL exports
// the core 4.x functions and dispatches to whichever context is current, EGL or GLX, so no loader
// is needed.

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#pragma GCC system_header
#include <GL/glcorearb.h>
