// What the movie reader and the sample movie writer share inside platform/video.
#pragma once
extern "C" {
#include <libavutil/error.h>
}

#include <string>

namespace plat::video {

// FFmpeg's words for one of its error codes, for a console line. The movie
// stream passes the av_strerror it loaded with FFmpeg's libraries.
inline std::string ErrorText(int code, decltype(&av_strerror) describe = &av_strerror) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    describe(code, text, sizeof text);
    return text;
}

} // namespace plat::video
