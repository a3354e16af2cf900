// Video memory through the OpenGL driver's own queries, else the setting.
#include "platform/VideoMemory.h"

#include "platform/Log.h"
#include "platform/PinLibraries.h"
#include "platform/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>
#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <string>

namespace plat {
namespace {

std::mutex g_lock;
VideoMemoryQuery g_query;
uint64_t g_setting = kDefaultVideoMemorySetting;
bool g_asked = false;          // the driver was asked once; what it can tell is known
VideoMemoryInfo g_known;

// Called with the lock held. The total never changes; whether the driver
// tells the free amount does not either.
void Remember(const VideoMemoryInfo& info) {
    if (g_asked) {
        if (info.freeKnown) g_known.freeBytes = info.freeBytes;
        return;
    }
    g_asked = true;
    g_known = info;
}

constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = 1024 * 1024;

// Mesa's renderer query exists only for GLX contexts. Asking GLX anything
// loads its library, so it is asked only when a GLX library is already in the
// process and the current context is one of its own.
bool AskGlxRenderer(VideoMemoryInfo& info) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return false;
    void* glx = dlopen("libGLX.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!glx) glx = dlopen("libGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (!glx) return false;
    dlclose(glx);
    if (!glXGetCurrentContext()) return false;
    Display* display = glXGetCurrentDisplay();
    if (!display || !epoxy_has_glx_extension(display, DefaultScreen(display), "GLX_MESA_query_renderer"))
        return false;
    unsigned int megabytes = 0;
    if (!glXQueryCurrentRendererIntegerMESA(GLX_RENDERER_VIDEO_MEMORY_MESA, &megabytes) || megabytes == 0)
        return false;
    info.totalBytes = uint64_t(megabytes) * kMiB;
    info.totalKnown = true;
    return true;
}

// Asks the context that is current now.
VideoMemoryInfo AskCurrentContext() {
    VideoMemoryInfo info;
    if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info")) {
        GLint total = 0, available = 0;
        glGetIntegerv(GL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX, &total);
        glGetIntegerv(GL_GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX, &available);
        if (total > 0) {
            info.totalBytes = uint64_t(total) * kKiB;
            info.totalKnown = true;
        }
        if (available >= 0 && glGetError() == GL_NO_ERROR) {
            info.freeBytes = uint64_t(available) * kKiB;
            info.freeKnown = true;
        }
        if (info.totalKnown) return info;
    }
    if (epoxy_has_gl_extension("GL_ATI_meminfo")) {
        // Free memory of the texture pool: total free, largest block, then
        // the same for memory outside the adapter. No total.
        GLint texture[4] = {};
        glGetIntegerv(GL_TEXTURE_FREE_MEMORY_ATI, texture);
        if (glGetError() == GL_NO_ERROR && texture[0] > 0) {
            info.freeBytes = uint64_t(texture[0]) * kKiB;
            info.freeKnown = true;
        }
    }
    if (!info.totalKnown) AskGlxRenderer(info);
    return info;
}

// With no context current, a hidden window and context live just long
// enough for the question.
VideoMemoryInfo AskProbeContext() {
    VideoMemoryInfo info;
    if (!InitVideo()) return info;
    SDL_Window* window = SDL_CreateWindow("video memory", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        LogLine(std::string("Video memory: no window to ask OpenGL with: ") + SDL_GetError());
        return info;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        LogLine(std::string("Video memory: no OpenGL context to ask: ") + SDL_GetError());
    } else {
        PinLoadedLibraries();
        info = AskCurrentContext();
        SDL_GL_MakeCurrent(nullptr, nullptr);
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(window);
    return info;
}

VideoMemoryInfo Ask() {
    VideoMemoryQuery query;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        query = g_query;
    }
    if (query) return query();
    return QueryDriverVideoMemory();
}

// Asks the driver the first time; the lock is let go during the question.
void AskOnce(std::unique_lock<std::mutex>& lock) {
    if (g_asked) return;
    lock.unlock();
    VideoMemoryInfo info = Ask();
    lock.lock();
    Remember(info);
}

} // namespace

VideoMemoryInfo QueryDriverVideoMemory() {
    if (VideoReady() && SDL_GL_GetCurrentContext()) return AskCurrentContext();
    return AskProbeContext();
}

uint64_t TotalVideoMemory() {
    std::unique_lock<std::mutex> lock(g_lock);
    AskOnce(lock);
    if (g_known.totalKnown) return g_known.totalBytes;
    // A driver that tells only what is free has at least that much.
    if (g_known.freeKnown && g_known.freeBytes > g_setting) return g_known.freeBytes;
    return g_setting;
}

uint64_t FreeVideoMemory() {
    std::unique_lock<std::mutex> lock(g_lock);
    if (!g_asked || g_known.freeKnown) {
        lock.unlock();
        VideoMemoryInfo info = Ask();
        lock.lock();
        Remember(info);
        if (info.freeKnown) return info.freeBytes;
    }
    // Nothing is known to be taken.
    lock.unlock();
    return TotalVideoMemory();
}

bool FreeVideoMemoryKnown() {
    std::unique_lock<std::mutex> lock(g_lock);
    AskOnce(lock);
    return g_known.freeKnown;
}

void SetVideoMemorySetting(uint64_t bytes) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_setting = bytes;
}

uint64_t VideoMemorySetting() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_setting;
}

void SetVideoMemoryQuery(VideoMemoryQuery query) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_query = std::move(query);
    g_asked = false;
    g_known = {};
}

} // namespace plat
