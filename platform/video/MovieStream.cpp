// The movie stream on FFmpeg: the file read through our own I/O (a data file
// or bytes in memory), the picture and sound decoders, the scaler to
// A8R8G8B8 and the resampler to 16-bit PCM.
#include "platform/video/MovieStream.h"
#include "platform/video/MovieLibraries.h"

#include "platform/CheckedNumbers.h"
#include "platform/Files.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <sys/types.h>

namespace plat::video {

namespace {

// Only plain containers: a playlist or a concatenation list would open other
// files and addresses, and a movie's bytes must not lead outside the data tree.
constexpr const char* kContainers = "avi,mov,mp4,matroska,webm,ogg,mpeg,mpegts,asf";
// The same figure sizes the allocation and is told to the I/O context, so the two must stay equal.
constexpr int kIoBufferBytes = 32 * 1024;

// The library's own messages about damaged data would fill the test logs;
// the stream reports what ends playing itself.
void QuietLibraries(const MovieLibraries& ff) {
    // The log level belongs to the whole process, not to one stream, so setting it once covers
    // later streams too.
    static std::once_flag once;
    std::call_once(once, [&ff] { ff.av_log_set_level(AV_LOG_QUIET); });
}

// Where the demuxer's bytes come from: an open data file, or bytes in memory.
struct Source {
    // A non-null file selects the stdio path in Read and Seek; otherwise bytes and position serve.
    // The destructor closes it.
    FILE* file = nullptr;
    std::vector<uint8_t> bytes;
    // Stays within 0 and bytes.size(): Read's subtraction is unsigned and would wrap if it ever
    // went past the end.
    size_t position = 0;

    ~Source() {
        if (file) std::fclose(file);
    }

    static int Read(void* opaque, uint8_t* buffer, int size) {
        auto* s = static_cast<Source*>(opaque);
        if (size <= 0) return 0;
        size_t got = 0;
        if (s->file) {
            got = std::fread(buffer, 1, size_t(size), s->file);
            // A short read that did get some bytes is handed over first; the error is reported by
            // the next call, which gets none.
            if (got == 0 && std::ferror(s->file)) return AVERROR(EIO);
        } else {
            got = std::min(size_t(size), s->bytes.size() - s->position);
            std::copy_n(s->bytes.data() + s->position, got, buffer);
            s->position += got;
        }
        // FFmpeg wants AVERROR_EOF at the end of the data, not a count of 0.
        return got ? int(got) : AVERROR_EOF;
    }

    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* s = static_cast<Source*>(opaque);
        // AVSEEK_FORCE is a flag bit mixed into whence and must be masked off before the value is
        // compared.
        const int how = whence & ~AVSEEK_FORCE;
        if (s->file) {
            if (how == AVSEEK_SIZE) {
                // AVSEEK_SIZE asks for the length without moving, so the place is remembered, the
                // end measured and the place restored.
                const off_t here = ftello(s->file);
                if (here < 0 || fseeko(s->file, 0, SEEK_END) != 0) return -1;
                const off_t size = ftello(s->file);
                if (fseeko(s->file, here, SEEK_SET) != 0) return -1;
                return size;
            }
            if (how != SEEK_SET && how != SEEK_CUR && how != SEEK_END) return -1;
            if (fseeko(s->file, off_t(offset), how) != 0) return -1;
            return ftello(s->file);
        }
        const int64_t size = int64_t(s->bytes.size());
        if (how == AVSEEK_SIZE) return size;
        int64_t base = 0;
        if (how == SEEK_CUR) base = int64_t(s->position);
        else if (how == SEEK_END) base = size;
        else if (how != SEEK_SET) return -1;
        // The target is checked before it is added up, so a huge offset cannot overflow. With 100
        // bytes and position 40, SEEK_CUR takes offsets from -40 to 60; landing on 100 itself is
        // allowed and makes the next Read report the end.
        if (offset < -base || offset > size - base) return -1;
        s->position = size_t(base + offset);
        return base + offset;
    }
};

} // namespace

// Owns everything made through FFmpeg for one stream. The I/O context keeps a pointer to source,
// so a Media must stay at one address, which holding it by unique_ptr ensures. As a member, source
// is destroyed after the destructor's body, when no demuxer can still read from it.
struct MovieStream::Media {
    const MovieLibraries* libraries = nullptr;   // FFmpeg's calls, once the stream opens
    Source source;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* sound = nullptr;
    int videoIndex = -1, soundIndex = -1;
    // Seconds per tick of the picture stream's timestamps: with a base of 1/90000, a stamp of
    // 180000 is 2 seconds.
    double videoTimeBase = 0.0;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVSampleFormat soundFormat = AV_SAMPLE_FMT_NONE;   // what the resampler was made for
    int soundInRate = 0, soundInChannels = 0;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;

    ~Media() {
        if (!libraries) return;   // nothing of FFmpeg's was made
        const MovieLibraries& ff = *libraries;
        // The freeing calls accept null, so this also serves a stream whose Open stopped halfway.
        ff.av_frame_free(&frame);
        ff.av_packet_free(&packet);
        ff.swr_free(&resampler);
        ff.sws_freeContext(scaler);
        ff.avcodec_free_context(&sound);
        ff.avcodec_free_context(&video);
        ff.avformat_close_input(&format);
        if (io) {
            // With custom I/O, closing the demuxer leaves the I/O context to its owner. The buffer
            // is freed through io->buffer, since FFmpeg may have replaced the one allocated in
            // Open, and before the context, which does not free it.
            ff.av_freep(&io->buffer);
            ff.avio_context_free(&io);
        }
    }

    // A decoder for stream `index`, or null.
    AVCodecContext* OpenDecoder(int index) {
        const MovieLibraries& ff = *libraries;
        const AVStream* stream = format->streams[index];
        const AVCodec* codec = ff.avcodec_find_decoder(stream->codecpar->codec_id);
        if (!codec) return nullptr;
        AVCodecContext* context = ff.avcodec_alloc_context3(codec);
        if (!context) return nullptr;
        // One thread keeps decoding on the caller's thread and avoids the extra pictures of delay
        // that frame threading brings.
        context->thread_count = 1;
        if (ff.avcodec_parameters_to_context(context, stream->codecpar) < 0 || ff.avcodec_open2(context, codec, nullptr) < 0)
            ff.avcodec_free_context(&context);
        // After a failure above, avcodec_free_context has set context to null, so this returns
        // null then.
        return context;
    }
};

MovieStream::MovieStream() : m_media(std::make_unique<Media>()) {}
// Defined here because the header only declares Media, and unique_ptr needs the whole type to
// delete it.
MovieStream::~MovieStream() = default;

std::unique_ptr<MovieStream> MovieStream::OpenFile(std::string_view name, std::string& error) {
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<MovieStream> stream(new MovieStream());
    stream->m_media->source.file = plat::OpenFile(name, "rb");
    if (!stream->m_media->source.file) {
        error = "no such file";
        return nullptr;
    }
    if (!stream->Open(error)) return nullptr;
    return stream;
}

std::unique_ptr<MovieStream> MovieStream::OpenMemory(std::vector<uint8_t> bytes, std::string& error) {
    std::unique_ptr<MovieStream> stream(new MovieStream());
    stream->m_media->source.bytes = std::move(bytes);
    if (!stream->Open(error)) return nullptr;
    return stream;
}

bool MovieStream::Open(std::string& error) {
    Media& m = *m_media;
    // Set before any FFmpeg object is made, because the Media destructor frees nothing while this
    // is null.
    m.libraries = LoadMovieLibraries(error);
    if (!m.libraries) return false;
    const MovieLibraries& ff = *m.libraries;
    QuietLibraries(ff);
    // The buffer must come from av_malloc, since FFmpeg may free or replace it itself.
    auto* buffer = static_cast<uint8_t*>(ff.av_malloc(kIoBufferBytes));
    if (buffer) m.io = ff.avio_alloc_context(buffer, kIoBufferBytes, 0, &m.source, Source::Read, nullptr, Source::Seek);
    if (!m.io) {
        // Without a context the buffer still belongs to this function; av_free takes null as well.
        ff.av_free(buffer);
        error = "out of memory";
        return false;
    }
    m.format = ff.avformat_alloc_context();
    if (!m.format) {
        error = "out of memory";
        return false;
    }
    // With pb set beforehand, avformat_open_input reads through Source and needs no file name.
    m.format->pb = m.io;
    m.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* options = nullptr;
    ff.av_dict_set(&options, "format_whitelist", kContainers, 0);
    int result = ff.avformat_open_input(&m.format, nullptr, nullptr, &options);
    // The open call leaves the options it did not use in the dictionary, so it is freed on success
    // and failure alike.
    ff.av_dict_free(&options);
    if (result < 0) {   // the library has freed the context
        error = "not a movie (" + ff.ErrorText(result) + ")";
        return false;
    }
    // Packets read here to learn about the streams are kept by the demuxer and still come out of
    // av_read_frame, so no opening pictures are lost.
    if ((result = ff.avformat_find_stream_info(m.format, nullptr)) < 0) {
        error = "no streams found (" + ff.ErrorText(result) + ")";
        return false;
    }

    // The pictures.
    m.videoIndex = ff.av_find_best_stream(m.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m.videoIndex < 0 || !(m.video = m.OpenDecoder(m.videoIndex))) {
        error = "no picture stream that can be decoded";
        return false;
    }
    m_width = m.video->width;
    m_height = m.video->height;
    // This limit bounds memory: 2048 x 2048 pixels of 4 bytes are 16 MiB a picture, so 16 queued
    // pictures come to 256 MiB.
    if (m_width < 1 || m_height < 1 || m_width > kMaxSide || m_height > kMaxSide) {
        error = "pictures of " + std::to_string(m_width) + " x " + std::to_string(m_height) + " (1 to " +
                std::to_string(kMaxSide) + " each way are played)";
        return false;
    }
    AVStream* videoStream = m.format->streams[m.videoIndex];
    m.videoTimeBase = av_q2d(videoStream->time_base);
    // A count beyond a day of pictures at the fastest rate played is no count
    // a movie can mean: the count stays unknown.
    if (videoStream->nb_frames > 0 && double(videoStream->nb_frames) <= meaning::kDaySeconds * 240.0)
        m_frameCount = videoStream->nb_frames;
    const AVRational rate = ff.av_guess_frame_rate(m.format, videoStream, nullptr);
    // The duration is the rate turned over: 30000/1001 gives about 0.0334 seconds. The clamp holds
    // it between 1/240 and 1 second, and an unknown rate leaves the default of 1/25.
    if (rate.num > 0 && rate.den > 0) m_frameDuration = std::clamp(av_q2d(av_inv_q(rate)), 1.0 / 240.0, 1.0);

    m.packet = ff.av_packet_alloc();
    m.frame = ff.av_frame_alloc();
    if (!m.packet || !m.frame) {
        error = "out of memory";
        return false;
    }

    // The sound, when there is one the decoders and the resampler take; a
    // movie whose sound cannot be played still shows its pictures.
    m.soundIndex = ff.av_find_best_stream(m.format, AVMEDIA_TYPE_AUDIO, -1, m.videoIndex, nullptr, 0);
    if (m.soundIndex >= 0) m.sound = m.OpenDecoder(m.soundIndex);
    if (m.sound && m.sound->ch_layout.nb_channels >= 1 && m.sound->sample_rate > 0) {
        AVChannelLayout in{};
        // Some streams give only a channel count; the usual layout for that count is then assumed,
        // so the resampler knows how to mix the channels.
        if (m.sound->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            ff.av_channel_layout_default(&in, m.sound->ch_layout.nb_channels);
        else
            ff.av_channel_layout_copy(&in, &m.sound->ch_layout);
        // Mono stays mono and anything wider is mixed down to stereo, so six channels become two.
        m_soundChannels = m.sound->ch_layout.nb_channels == 1 ? 1 : 2;
        // Rates from 8000 to 48000 pass unchanged; others, such as 96000, are resampled to 44100.
        m_soundRate = m.sound->sample_rate >= 8000 && m.sound->sample_rate <= 48000 ? m.sound->sample_rate : 44100;
        AVChannelLayout out{};
        ff.av_channel_layout_default(&out, m_soundChannels);
        if (ff.swr_alloc_set_opts2(&m.resampler, &out, AV_SAMPLE_FMT_S16, m_soundRate, &in, m.sound->sample_fmt,
                                m.sound->sample_rate, 0, nullptr) >= 0 &&
            ff.swr_init(m.resampler) >= 0) {
            m_hasSound = true;
            // DecodeSound compares each frame with these three values before it lets the resampler
            // read it.
            m.soundFormat = m.sound->sample_fmt;
            m.soundInRate = m.sound->sample_rate;
            m.soundInChannels = m.sound->ch_layout.nb_channels;
        } else {
            ff.swr_free(&m.resampler);
        }
        ff.av_channel_layout_uninit(&in);
        ff.av_channel_layout_uninit(&out);
    }
    if (!m_hasSound) {
        // This gathers every way to end up without sound. A null m.sound is what Pump and
        // FinishInput test, so sound packets are then passed over.
        ff.avcodec_free_context(&m.sound);
        m.soundIndex = -1;
        m_soundRate = m_soundChannels = 0;
    }
    return true;
}

void MovieStream::Fail(int32_t code, std::string why) {
    // Only the first failure sets the error text and posts an event; later ones just keep the
    // input closed. Pictures and sound already queued stay readable.
    if (!m_failed) {
        m_failed = true;
        m_readAborted = code == kEventErrorAbort;
        m_lastError = std::move(why);
        PostEvent(code);
    }
    m_inputDone = true;
}

void MovieStream::FinishInput() {
    if (m_inputDone) return;
    // What the decoders still hold comes out when they are told the end.
    Media& m = *m_media;
    const MovieLibraries& ff = *m.libraries;
    // A null packet puts the decoder into draining, after which DecodeVideo collects pictures
    // until AVERROR_EOF. A failure there still lets the sound drain below.
    if (ff.avcodec_send_packet(m.video, nullptr) >= 0) DecodeVideo();
    if (m.sound && ff.avcodec_send_packet(m.sound, nullptr) >= 0) DecodeSound();
    m_inputDone = true;
}

bool MovieStream::Pump() {
    // NextFrame and ReadSound both advance the file through here, and one packet may fill either
    // queue or neither. Nothing is locked, so calls on one stream must not overlap.
    if (m_inputDone) return false;
    Media& m = *m_media;
    const MovieLibraries& ff = *m.libraries;
    const int read = ff.av_read_frame(m.format, m.packet);
    if (read == AVERROR_EOF) {
        FinishInput();
        return false;
    }
    if (read < 0) {
        Fail(kEventErrorAbort, "read error (" + ff.ErrorText(read) + ")");
        return false;
    }
    const int index = m.packet->stream_index;
    if (index == m.videoIndex || (m.sound && index == m.soundIndex)) {
        // Packets of other streams are dropped, but still count as progress, so callers loop until
        // their own queue has enough.
        const bool video = index == m.videoIndex;
        const int sent = ff.avcodec_send_packet(video ? m.video : m.sound, m.packet);
        if (sent < 0 && sent != AVERROR(EAGAIN)) {
            Fail(kEventStreamErrorStopped, std::string(video ? "picture" : "sound") + " decode error (" +
                                                ff.ErrorText(sent) + ")");
        } else if (video) {
            DecodeVideo();
        } else {
            DecodeSound();
        }
    }
    // av_read_frame gives a new reference each time, so the packet is released whether it was
    // decoded, refused or skipped.
    ff.av_packet_unref(m.packet);
    // A failure while decoding has set m_inputDone, so it ends the caller's loop too.
    return !m_inputDone;
}

void MovieStream::DecodeVideo() {
    Media& m = *m_media;
    const MovieLibraries& ff = *m.libraries;
    // One packet can yield no picture or several, so the decoder is emptied each time.
    // AVERROR(EAGAIN) means it wants another packet, AVERROR_EOF that draining is finished.
    for (;;) {
        const int got = ff.avcodec_receive_frame(m.video, m.frame);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
        if (got < 0) {
            Fail(kEventStreamErrorStopped, "picture decode error (" + ff.ErrorText(got) + ")");
            return;
        }
        AVFrame& f = *m.frame;
        // Every picture is scaled to the size the movie opened with, whatever
        // a damaged stream claims later.
        m.scaler = f.width > 0 && f.height > 0 && f.format >= 0
                       ? ff.sws_getCachedContext(m.scaler, f.width, f.height, AVPixelFormat(f.format), m_width, m_height,
                                              AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr)
                       : nullptr;
        if (!m.scaler) {
            ff.av_frame_unref(m.frame);
            Fail(kEventStreamErrorStopped, "a picture of a kind that cannot be converted");
            return;
        }
        MovieFrame out;
        out.argb.resize(size_t(m_width) * size_t(m_height));
        // BGRA is a single packed plane, so the other three stay null. Its bytes read as
        // 0xAARRGGBB in a little-endian uint32_t.
        uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(out.argb.data()), nullptr, nullptr, nullptr};
        // Rows follow each other without padding, matching the size of argb: a width of 640 gives
        // 2560 bytes a row.
        const int pitches[4] = {m_width * 4, 0, 0, 0};
        ff.sws_scale(m.scaler, f.data, f.linesize, 0, f.height, planes, pitches);

        // Times run from the first picture; a picture without one follows the
        // last, and none goes back in time.
        double time = m_lastFrameTime < 0.0 ? 0.0 : m_lastFrameTime + m_frameDuration;
        if (f.best_effort_timestamp != AV_NOPTS_VALUE) {
            const double stamp = double(f.best_effort_timestamp) * m.videoTimeBase;
            // The first stamp met becomes the zero point: if it is 1.48 seconds, a later stamp of
            // 1.52 gives a time of 0.04.
            if (!m_haveFirstTime) {
                m_firstTime = stamp;
                m_haveFirstTime = true;
            }
            // Stamps of 1.00, 1.08 and 1.04 give 0, 0.08 and 0.08. The inner max is needed because
            // m_lastFrameTime is -1 before the first picture.
            time = std::max(stamp - m_firstTime, std::max(m_lastFrameTime, 0.0));
        }
        ff.av_frame_unref(m.frame);
        // A picture a day or more after the first, or at no time at all, is
        // a damaged stamp: the movie would stand still waiting for it.
        if (!(time >= 0.0 && time <= meaning::kDaySeconds)) {
            // The condition is written as a negation so that a NaN, which fails every comparison,
            // ends up here as well.
            char why[96];
            std::snprintf(why, sizeof why, "a picture's time of %g s is not within a day of the first", time);
            Fail(kEventStreamErrorStopped, why);
            return;
        }
        m_lastFrameTime = time;
        out.time = time;
        m_frames.push_back(std::move(out));
    }
}

void MovieStream::DecodeSound() {
    Media& m = *m_media;
    const MovieLibraries& ff = *m.libraries;
    std::vector<int16_t> converted;
    for (;;) {
        const int got = ff.avcodec_receive_frame(m.sound, m.frame);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
        if (got < 0) {
            Fail(kEventStreamErrorStopped, "sound decode error (" + ff.ErrorText(got) + ")");
            return;
        }
        AVFrame& f = *m.frame;
        // The resampler reads the frame as the format it was made for; a
        // stream that changes its format midway is damaged.
        if (f.format != m.soundFormat || f.sample_rate != m.soundInRate ||
            f.ch_layout.nb_channels != m.soundInChannels) {
            ff.av_frame_unref(m.frame);
            Fail(kEventStreamErrorStopped, "the sound changed its format");
            return;
        }
        // An upper bound in samples per channel, counting what the resampler still holds; the
        // number really made comes from swr_convert.
        const int room = ff.swr_get_out_samples(m.resampler, f.nb_samples);
        if (room > 0) {
            converted.resize(size_t(room) * size_t(m_soundChannels));
            uint8_t* out[1] = {reinterpret_cast<uint8_t*>(converted.data())};
            const int made = ff.swr_convert(m.resampler, out, room, const_cast<const uint8_t**>(f.extended_data),
                                         f.nb_samples);
            // made counts samples per channel, so 470 made in stereo append 940 values.
            if (made > 0) m_sound.insert(m_sound.end(), converted.begin(), converted.begin() + made * m_soundChannels);
        }
        ff.av_frame_unref(m.frame);
        // For 44100 Hz stereo this is 4 x 44100 x 2 = 352800 values. Both the limit and the queue
        // are whole multiples of the channel count, so trimming the front never swaps left and
        // right.
        const size_t limit = size_t(kMaxQueuedSoundSeconds) * size_t(m_soundRate) * size_t(m_soundChannels);
        if (m_sound.size() > limit) m_sound.erase(m_sound.begin(), m_sound.begin() + ptrdiff_t(m_sound.size() - limit));
    }
}

bool MovieStream::NextFrame(MovieFrame& out) {
    while (m_frames.empty() && Pump()) {
    }
    // Checked again because the Pump call that returned false may have queued the decoder's last
    // pictures.
    if (m_frames.empty()) {
        // Fixed the first time the pictures run out: a last picture at 9.96 lasting 0.04 gives
        // 10.0. SetPosition posts nothing before this is set, so the caller must ask for pictures
        // until it gets false.
        if (m_endTime < 0.0) m_endTime = std::max(m_lastFrameTime, 0.0) + m_frameDuration;
        return false;
    }
    out = std::move(m_frames.front());
    m_frames.pop_front();
    return true;
}

size_t MovieStream::ReadSound(int16_t* out, size_t frames) {
    if (!m_hasSound || !out) return 0;
    const size_t channels = size_t(m_soundChannels);
    const size_t wanted = frames * channels;
    // The picture limit means a short or zero result need not be the end of the sound; taking
    // pictures with NextFrame lets reading go on.
    while (m_sound.size() < wanted && m_frames.size() < kMaxQueuedFrames && Pump()) {
    }
    // Rounded down to whole sample frames: with 5 values queued in stereo, at most 4 are given.
    const size_t given = std::min(wanted, m_sound.size() / channels * channels);
    std::copy_n(m_sound.begin(), given, out);
    m_sound.erase(m_sound.begin(), m_sound.begin() + ptrdiff_t(given));
    return given / channels;
}

void MovieStream::SetPosition(double seconds) {
    // A read that failed leaves the pictures read before it, and the end
    // follows them as at the end of the file.
    if (m_completePosted || (m_failed && !m_readAborted) || m_endTime < 0.0 || seconds < m_endTime) return;
    // The position itself is not stored; it is only compared with m_endTime, and this flag keeps
    // later calls from posting again.
    m_completePosted = true;
    PostEvent(kEventComplete);
}

bool MovieStream::GetEvent(int32_t& code) {
    // An empty queue leaves code untouched.
    if (m_events.empty()) return false;
    code = m_events.front();
    m_events.pop_front();
    return true;
}

// The stream itself posts only kEventComplete, kEventErrorAbort and kEventStreamErrorStopped;
// codes posted from outside join the same queue in order of arrival.
void MovieStream::PostEvent(int32_t code) { m_events.push_back(code); }

} // namespace plat::video
