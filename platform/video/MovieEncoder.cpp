// The sample movie encoder: MPEG-4 Part 2 pictures and MP2 sound, interleaved
// by the AVI muxer into memory (the muxer goes back to fill in its header, so
// the bytes are kept where it can seek).
#include "platform/video/MovieEncoder.h"
#include "platform/video/VideoInternal.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

namespace plat::video {

namespace {

constexpr int kIoBufferBytes = 32 * 1024;

// The file image the muxer writes and patches.
struct Sink {
    std::vector<uint8_t> bytes;
    size_t position = 0;

#if LIBAVFORMAT_VERSION_MAJOR >= 61
    static int Write(void* opaque, const uint8_t* data, int size) {
#else
    static int Write(void* opaque, uint8_t* data, int size) {
#endif
        auto* s = static_cast<Sink*>(opaque);
        if (size <= 0) return 0;
        if (s->position + size_t(size) > s->bytes.size()) s->bytes.resize(s->position + size_t(size));
        std::memcpy(s->bytes.data() + s->position, data, size_t(size));
        s->position += size_t(size);
        return size;
    }

    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* s = static_cast<Sink*>(opaque);
        const int64_t size = int64_t(s->bytes.size());
        const int how = whence & ~AVSEEK_FORCE;
        if (how == AVSEEK_SIZE) return size;
        const int64_t base = how == SEEK_CUR ? int64_t(s->position) : how == SEEK_END ? size : 0;
        if (base + offset < 0) return -1;
        s->position = size_t(base + offset);
        return base + offset;
    }
};

struct Encoder {
    Sink sink;
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* sound = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* soundStream = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* samples = nullptr;
    AVPacket* packet = nullptr;
    std::string error;

    ~Encoder() {
        av_packet_free(&packet);
        av_frame_free(&samples);
        av_frame_free(&picture);
        sws_freeContext(scaler);
        avcodec_free_context(&sound);
        avcodec_free_context(&video);
        avformat_free_context(format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    bool Check(int result, const char* what) {
        if (result >= 0) return true;
        if (error.empty()) error = std::string(what) + " (" + ErrorText(result) + ")";
        return false;
    }

    AVStream* AddStream(AVCodecContext* context) {
        if (format->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVStream* stream = avformat_new_stream(format, nullptr);
        if (!stream || avcodec_parameters_from_context(stream->codecpar, context) < 0) return nullptr;
        stream->time_base = context->time_base;
        return stream;
    }

    bool OpenVideo(const MovieFormat& movie) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        if (!codec || !(video = avcodec_alloc_context3(codec))) return Check(AVERROR_ENCODER_NOT_FOUND, "MPEG-4");
        video->width = movie.width;
        video->height = movie.height;
        video->time_base = AVRational{1, movie.framesPerSecond};
        video->framerate = AVRational{movie.framesPerSecond, 1};
        video->pix_fmt = AV_PIX_FMT_YUV420P;
        video->gop_size = 12;
        video->max_b_frames = 0;
        // A fixed fine quantiser: flat colour fields come out flat.
        video->flags |= AV_CODEC_FLAG_QSCALE;
        video->global_quality = FF_QP2LAMBDA * 2;
        if (!Check(avcodec_open2(video, codec, nullptr), "opening the MPEG-4 encoder")) return false;
        if (!(videoStream = AddStream(video))) return Check(AVERROR(ENOMEM), "the picture stream");
        picture = av_frame_alloc();
        if (!picture) return Check(AVERROR(ENOMEM), "a picture");
        picture->format = video->pix_fmt;
        picture->width = movie.width;
        picture->height = movie.height;
        if (!Check(av_frame_get_buffer(picture, 0), "a picture")) return false;
        scaler = sws_getContext(movie.width, movie.height, AV_PIX_FMT_BGRA, movie.width, movie.height, AV_PIX_FMT_YUV420P,
                                SWS_BILINEAR, nullptr, nullptr, nullptr);
        return scaler || Check(AVERROR(ENOMEM), "the colour converter");
    }

    bool OpenSound(const MovieFormat& movie) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP2);
        if (!codec || !(sound = avcodec_alloc_context3(codec))) return Check(AVERROR_ENCODER_NOT_FOUND, "MP2");
        sound->sample_fmt = AV_SAMPLE_FMT_S16;
        sound->sample_rate = movie.soundRate;
        av_channel_layout_default(&sound->ch_layout, movie.soundChannels);
        sound->bit_rate = 64000 * movie.soundChannels;
        sound->time_base = AVRational{1, movie.soundRate};
        if (!Check(avcodec_open2(sound, codec, nullptr), "opening the MP2 encoder")) return false;
        if (!(soundStream = AddStream(sound))) return Check(AVERROR(ENOMEM), "the sound stream");
        samples = av_frame_alloc();
        if (!samples) return Check(AVERROR(ENOMEM), "a sound frame");
        samples->format = sound->sample_fmt;
        samples->nb_samples = sound->frame_size;
        samples->sample_rate = sound->sample_rate;
        if (!Check(av_channel_layout_copy(&samples->ch_layout, &sound->ch_layout), "a sound frame")) return false;
        return Check(av_frame_get_buffer(samples, 0), "a sound frame");
    }

    // Sends a frame (null: the end) and writes every packet it gives.
    bool Encode(AVCodecContext* context, AVStream* stream, AVFrame* frame) {
        if (!Check(avcodec_send_frame(context, frame), "encoding")) return false;
        for (;;) {
            const int got = avcodec_receive_packet(context, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            if (!Check(got, "encoding")) return false;
            av_packet_rescale_ts(packet, context->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (!Check(av_interleaved_write_frame(format, packet), "writing")) return false;
        }
    }
};

bool FormatIsValid(const MovieFormat& s, std::string& error) {
    const bool rateOk = s.soundRate == 32000 || s.soundRate == 44100 || s.soundRate == 48000;
    if (s.width < 16 || s.width > 2048 || s.height < 16 || s.height > 2048 || (s.width | s.height) & 1)
        error = "pictures must be 16 to 2048 pixels each way, even";
    else if (s.framesPerSecond < 1 || s.framesPerSecond > 60 || s.frames < 1 || s.frames > 100000)
        error = "1 to 60 pictures a second, 1 to 100000 pictures";
    else if (s.soundChannels < 0 || s.soundChannels > 2 || (s.soundChannels && !rateOk))
        error = "sound of 0 to 2 channels at 32000, 44100 or 48000 Hz";
    else
        return true;
    return false;
}

} // namespace

bool EncodeMovie(const MovieFormat& movie, const DrawMovieFrame& draw, const std::vector<int16_t>& sound,
                 std::vector<uint8_t>& out, std::string& error) {
    if (!FormatIsValid(movie, error)) return false;
    Encoder e;
    if (!e.Check(avformat_alloc_output_context2(&e.format, nullptr, "avi", nullptr), "the AVI muxer") ||
        !e.OpenVideo(movie) || (movie.soundChannels && !e.OpenSound(movie))) {
        error = e.error;
        return false;
    }
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
    if (buffer) e.io = avio_alloc_context(buffer, kIoBufferBytes, 1, &e.sink, nullptr, Sink::Write, Sink::Seek);
    e.packet = av_packet_alloc();
    if (!e.io || !e.packet) {
        if (!e.io) av_free(buffer);
        error = "out of memory";
        return false;
    }
    e.format->pb = e.io;
    if (!e.Check(avformat_write_header(e.format, nullptr), "writing the header")) {
        error = e.error;
        return false;
    }

    std::vector<uint32_t> argb(size_t(movie.width) * size_t(movie.height));
    const size_t channels = size_t(movie.soundChannels);
    int64_t soundSamples = 0;   // sample frames encoded so far
    bool ok = true;
    for (int i = 0; ok && i < movie.frames; ++i) {
        std::fill(argb.begin(), argb.end(), 0xFF000000u);
        if (draw) draw(i, argb);
        ok = e.Check(av_frame_make_writable(e.picture), "a picture");
        if (!ok) break;
        const uint8_t* planes[1] = {reinterpret_cast<const uint8_t*>(argb.data())};
        const int pitches[1] = {movie.width * 4};
        sws_scale(e.scaler, planes, pitches, 0, movie.height, e.picture->data, e.picture->linesize);
        e.picture->pts = i;
        ok = e.Encode(e.video, e.videoStream, e.picture);
        // The sound up to the end of this picture, in the encoder's frames.
        const int64_t due = int64_t(i + 1) * movie.soundRate / movie.framesPerSecond;
        while (ok && e.sound && soundSamples < due) {
            ok = e.Check(av_frame_make_writable(e.samples), "a sound frame");
            if (!ok) break;
            auto* pcm = reinterpret_cast<int16_t*>(e.samples->data[0]);
            const size_t count = size_t(e.samples->nb_samples) * channels;
            const size_t first = size_t(soundSamples) * channels;
            for (size_t k = 0; k < count; ++k) pcm[k] = first + k < sound.size() ? sound[first + k] : 0;
            e.samples->pts = soundSamples;
            ok = e.Encode(e.sound, e.soundStream, e.samples);
            soundSamples += e.samples->nb_samples;
        }
    }
    ok = ok && e.Encode(e.video, e.videoStream, nullptr) && (!e.sound || e.Encode(e.sound, e.soundStream, nullptr)) &&
         e.Check(av_write_trailer(e.format), "writing the index");
    avio_flush(e.io);
    if (!ok) {
        error = e.error;
        return false;
    }
    out = std::move(e.sink.bytes);
    return true;
}

} // namespace plat::video
