// What the movie reader and the sample movie writer share inside platform/video.
#pragma once
extern "C" {
#include <libavutil/error.h>
}

#include <string>

namespace plat::video {

// FFmpeg's words for one of its error codes, for a console line.
inline std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace plat::video
