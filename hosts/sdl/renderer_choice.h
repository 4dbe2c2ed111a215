#pragma once
// Which of SDL's renderers draws the window. With a GPU, SDL's own choice (OpenGL) costs next to
// nothing. Without one, OpenGL runs on Mesa's software rasteriser (llvmpipe): about 19 ms of CPU
// for each frame and some 80 MiB more memory than the picture needs, and even SDL's software
// renderer loads it, to ask whether the GL is accelerated. So, on an X server:
//   - the server offers direct rendering (DRI3 or DRI2, which Mesa's drivers for a GPU use) or
//     NVIDIA's GLX: SDL's own choice, the GPU;
//   - otherwise (Xvfb, a remote display, a virtual machine without 3D): SDL's software renderer
//     drawing straight into the window's shared-memory image, no GL loaded at all.
// Other video drivers (Wayland, KMS) keep SDL's choice. SDL_RENDER_DRIVER set in the
// environment always wins.
#include <SDL.h>

#include <string>

namespace window_host {

struct RendererChoice {
  bool software = false;  // the host asked SDL for its software renderer
  std::string reason;
};

// Sets SDL's hints for the renderer the window should get; call before SDL_CreateRenderer.
RendererChoice ChooseRenderer(SDL_Window* window);

}  // namespace window_host
