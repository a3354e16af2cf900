// FFmpeg's shared libraries opened by their versioned names, the ones the
// headers we were built with describe, and the movie stream's calls found in them.
#include "platform/video/MovieLibraries.h"
#include "platform/video/VideoInternal.h"

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/version.h>
#include <libswresample/version.h>
#include <libswscale/version.h>
}

#include <dlfcn.h>

#include <mutex>

namespace plat::video {

namespace {

// Opens "lib<name>.so.<major>"; null with the loader's reason in `error`.
void* OpenLibrary(const char* name, int major, std::string& error) {
    // The major version is part of the name because FFmpeg changes its structure layouts between
    // majors; asking for the headers' own major keeps field offsets in agreement with the loaded
    // code.
    const std::string file = std::string("lib") + name + ".so." + std::to_string(major);
    // RTLD_NOW resolves the library's undefined functions here, so a missing one fails the load
    // instead of a later call in mid-movie. RTLD_LOCAL keeps its symbols out of the global scope,
    // which is why each call is looked up through a handle.
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // The loader owns this text and may overwrite it on the next dl call, so it is copied into
        // the string at once. dlerror can also return null, hence the fallback.
        const char* why = dlerror();
        error = why ? why : file + " could not be loaded";
    }
    return library;
}

// Call is deduced from the field passed in, so the cast takes that field's pointer type. Nothing
// compares the type with the name: a wrong pairing still compiles and goes wrong only when called.
template <typename Call>
bool Find(void* library, const char* name, Call& call, std::string& error) {
    call = reinterpret_cast<Call>(dlsym(library, name));
    if (!call) error = std::string("no ") + name + " in FFmpeg's libraries";
    return call != nullptr;
}

// Opens the libraries one after another, avutil first because the others depend on it, then fills
// the table. A failed open makes every later handle null without trying to open it, so the error
// keeps the first reason. The lookups stop at the first missing name in the same way, leaving the
// table partly filled; the caller must not use it after false.
bool Load(MovieLibraries& f, std::string& error) {
    void* util = OpenLibrary("avutil", LIBAVUTIL_VERSION_MAJOR, error);
    void* codec = util ? OpenLibrary("avcodec", LIBAVCODEC_VERSION_MAJOR, error) : nullptr;
    void* format = codec ? OpenLibrary("avformat", LIBAVFORMAT_VERSION_MAJOR, error) : nullptr;
    void* scale = format ? OpenLibrary("swscale", LIBSWSCALE_VERSION_MAJOR, error) : nullptr;
    void* resample = scale ? OpenLibrary("swresample", LIBSWRESAMPLE_VERSION_MAJOR, error) : nullptr;
    // Testing the last handle is enough, since a null anywhere earlier in the chain carries
    // through to it.
    if (!resample) return false;
    // The libraries stay loaded whatever happens: they are never closed.
    return Find(util, "av_log_set_level", f.av_log_set_level, error) &&
           Find(util, "av_strerror", f.av_strerror, error) && Find(util, "av_malloc", f.av_malloc, error) &&
           Find(util, "av_free", f.av_free, error) && Find(util, "av_freep", f.av_freep, error) &&
           Find(util, "av_dict_set", f.av_dict_set, error) && Find(util, "av_dict_free", f.av_dict_free, error) &&
           Find(util, "av_frame_alloc", f.av_frame_alloc, error) &&
           Find(util, "av_frame_free", f.av_frame_free, error) &&
           Find(util, "av_frame_unref", f.av_frame_unref, error) &&
           Find(util, "av_channel_layout_default", f.av_channel_layout_default, error) &&
           Find(util, "av_channel_layout_copy", f.av_channel_layout_copy, error) &&
           Find(util, "av_channel_layout_uninit", f.av_channel_layout_uninit, error) &&
           Find(codec, "avcodec_find_decoder", f.avcodec_find_decoder, error) &&
           Find(codec, "avcodec_alloc_context3", f.avcodec_alloc_context3, error) &&
           Find(codec, "avcodec_free_context", f.avcodec_free_context, error) &&
           Find(codec, "avcodec_parameters_to_context", f.avcodec_parameters_to_context, error) &&
           Find(codec, "avcodec_open2", f.avcodec_open2, error) &&
           Find(codec, "avcodec_send_packet", f.avcodec_send_packet, error) &&
           Find(codec, "avcodec_receive_frame", f.avcodec_receive_frame, error) &&
           Find(codec, "av_packet_alloc", f.av_packet_alloc, error) &&
           Find(codec, "av_packet_free", f.av_packet_free, error) &&
           Find(codec, "av_packet_unref", f.av_packet_unref, error) &&
           Find(format, "avio_alloc_context", f.avio_alloc_context, error) &&
           Find(format, "avio_context_free", f.avio_context_free, error) &&
           Find(format, "avformat_alloc_context", f.avformat_alloc_context, error) &&
           Find(format, "avformat_open_input", f.avformat_open_input, error) &&
           Find(format, "avformat_find_stream_info", f.avformat_find_stream_info, error) &&
           Find(format, "avformat_close_input", f.avformat_close_input, error) &&
           Find(format, "av_find_best_stream", f.av_find_best_stream, error) &&
           Find(format, "av_guess_frame_rate", f.av_guess_frame_rate, error) &&
           Find(format, "av_read_frame", f.av_read_frame, error) &&
           Find(scale, "sws_getCachedContext", f.sws_getCachedContext, error) &&
           Find(scale, "sws_freeContext", f.sws_freeContext, error) && Find(scale, "sws_scale", f.sws_scale, error) &&
           Find(resample, "swr_alloc_set_opts2", f.swr_alloc_set_opts2, error) &&
           Find(resample, "swr_init", f.swr_init, error) && Find(resample, "swr_free", f.swr_free, error) &&
           Find(resample, "swr_get_out_samples", f.swr_get_out_samples, error) &&
           Find(resample, "swr_convert", f.swr_convert, error);
}

} // namespace

// The qualifier is needed because this member hides the namespace's function of the same name. The
// av_strerror passed is the pointer held in this table, so the table must have been loaded first.
std::string MovieLibraries::ErrorText(int code) const { return video::ErrorText(code, av_strerror); }

// Gives every caller the same table, loaded on the first call. A failed load is remembered and not
// tried again: later calls return null with the same reason. On success the error string is left
// untouched. The table is static, so the caller must not delete it.
const MovieLibraries* LoadMovieLibraries(std::string& error) {
    static MovieLibraries libraries;
    static bool loaded = false;
    static std::string failure;
    static std::once_flag once;
    // Threads that arrive during the first load wait here until it ends, so the flag and the
    // reason are settled before they are read below. Should Load throw, the once flag stays unset
    // and the next call tries again.
    std::call_once(once, [] { loaded = Load(libraries, failure); });
    if (!loaded) {
        error = "FFmpeg's libraries could not be loaded (" + failure + ")";
        return nullptr;
    }
    return &libraries;
}

} // namespace plat::video
