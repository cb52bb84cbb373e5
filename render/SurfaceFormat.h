#pragma once

// Makes every OpenGL context of the process a compatibility-profile one
// (the renderer uses the fixed-function pipeline) with depth, stencil and
// alpha. Call before the QGuiApplication or QApplication is created.
void set_default_surface_format();
