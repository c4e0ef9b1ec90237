#include "platform/wayland/pipewire_screens.h"

#include "platform/wayland/stream_frames.h"

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <mutex>
#include <unistd.h>

namespace qorv::platform {

namespace {

// The biggest cursor bitmap we leave room for. Less (256 x 256 was tried)
// made one desktop send no cursor metadata at all.
constexpr int cursorSide = 1024;

struct Monitor {
    PipeWireScreens::Private *owner = nullptr;
    QRect area;
    pw_stream *stream = nullptr;
    spa_hook listener{};
    // Guarded by Private::mutex:
    QSize size;
    std::optional<PixelLayout> layout;
    pw_buffer *held = nullptr; // the latest buffer with a picture, not yet given back
    uint64_t frames = 0;
    std::optional<QPoint> cursor; // in the stream's pixels
    uint64_t cursorStamp = 0;     // when it was last seen, in Private::stamp units
    bool streaming = false;
    bool paused = false; // PipeWire thread only: paused again after streaming
};

// A stream that streamed and is paused again has lost its link to the
// monitor (the session manager that made it went away); one that stays so
// this long is not coming back on its own. The grace covers a pause on the
// way through a change of format.
constexpr uint64_t unlinkedGraceMs = 2000;

} // namespace

struct PipeWireScreens::Private {
    std::function<void()> frameArrived;
    std::function<void()> failed;
    pw_thread_loop *loop = nullptr;
    pw_context *context = nullptr;
    pw_core *core = nullptr;
    spa_hook coreListener{};
    spa_source *unlinkedTimer = nullptr; // fires when a paused stream stayed paused
    std::vector<std::unique_ptr<Monitor>> monitors;
    mutable std::mutex mutex;
    uint64_t stamp = 0;
    bool failureReported = false; // PipeWire thread, or with the loop locked

    void fail()
    {
        if (failureReported)
            return;
        failureReported = true;
        failed();
    }

    void giveBack(Monitor &m)
    {
        pw_buffer *old = nullptr;
        {
            std::lock_guard lock(mutex);
            old = m.held;
            m.held = nullptr;
        }
        if (old && m.stream)
            pw_stream_queue_buffer(m.stream, old);
    }
};

namespace {

void onProcess(void *data)
{
    auto *m = static_cast<Monitor *>(data);
    PipeWireScreens::Private *d = m->owner;
    QSize size;
    std::optional<PixelLayout> layout;
    {
        std::lock_guard lock(d->mutex);
        size = m->size;
        layout = m->layout;
    }
    // Take everything queued up and keep only the newest picture: a reader
    // wants what the desktop shows now, not a backlog.
    pw_buffer *newest = nullptr;
    std::optional<QPoint> cursor;
    while (pw_buffer *b = pw_stream_dequeue_buffer(m->stream)) {
        if (auto c = cursorOf(b->buffer))
            cursor = c;
        if (layout && frameOf(b->buffer, size, *layout)) {
            if (newest)
                pw_stream_queue_buffer(m->stream, newest);
            newest = b;
        } else {
            pw_stream_queue_buffer(m->stream, b);
        }
    }
    pw_buffer *old = nullptr;
    {
        std::lock_guard lock(d->mutex);
        if (cursor) {
            m->cursor = cursor;
            m->cursorStamp = ++d->stamp;
        }
        if (newest) {
            old = m->held;
            m->held = newest;
            ++m->frames;
        }
    }
    // Nobody reads the old one any more: readers look only at `held`, under
    // the lock.
    if (old)
        pw_stream_queue_buffer(m->stream, old);
    if (newest)
        d->frameArrived();
}

void onRemoveBuffer(void *data, pw_buffer *buffer)
{
    auto *m = static_cast<Monitor *>(data);
    std::lock_guard lock(m->owner->mutex);
    if (m->held == buffer)
        m->held = nullptr;
}

void onParamChanged(void *data, uint32_t id, const spa_pod *param)
{
    auto *m = static_cast<Monitor *>(data);
    if (id != SPA_PARAM_Format || !param)
        return;
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(param, &info) < 0)
        return;
    const std::optional<PixelLayout> layout = pixelLayoutOf(info.format);
    {
        std::lock_guard lock(m->owner->mutex);
        m->size = QSize(int(info.size.width), int(info.size.height));
        m->layout = layout;
    }
    if (!layout)
        return;

    const int stride = int(info.size.width) * 4;
    uint8_t buffer[1024];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    const spa_pod *params[3];
    params[0] = static_cast<const spa_pod *>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers,
        SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int(8, 3, 16),
        SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1),
        SPA_PARAM_BUFFERS_size, SPA_POD_Int(stride * int(info.size.height)),
        SPA_PARAM_BUFFERS_stride, SPA_POD_Int(stride),
        // Plain memory only: no GPU buffers on the way to a few pixels.
        SPA_PARAM_BUFFERS_dataType, SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))));
    params[1] = static_cast<const spa_pod *>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta,
        SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
        SPA_PARAM_META_size, SPA_POD_Int(int(sizeof(spa_meta_header)))));
    params[2] = static_cast<const spa_pod *>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta,
        SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Cursor),
        SPA_PARAM_META_size, SPA_POD_CHOICE_RANGE_Int(int(cursorMetaSize(cursorSide)), int(cursorMetaSize(1)),
                                                      int(cursorMetaSize(cursorSide)))));
    pw_stream_update_params(m->stream, params, 3);
}

void onStateChanged(void *data, pw_stream_state, pw_stream_state state, const char *)
{
    auto *m = static_cast<Monitor *>(data);
    bool wasStreaming = false;
    {
        std::lock_guard lock(m->owner->mutex);
        wasStreaming = m->streaming;
        if (state == PW_STREAM_STATE_STREAMING)
            m->streaming = true;
    }
    // The desktop ended the sharing (or it broke): the stream falls back to
    // unconnected, or reports an error.
    if (state == PW_STREAM_STATE_ERROR || (state == PW_STREAM_STATE_UNCONNECTED && wasStreaming))
        m->owner->fail();
    m->paused = wasStreaming && state == PW_STREAM_STATE_PAUSED;
    if (m->paused && m->owner->unlinkedTimer) {
        timespec after{time_t(unlinkedGraceMs / 1000), long(unlinkedGraceMs % 1000) * 1000000};
        timespec never{0, 0};
        pw_loop_update_timer(pw_thread_loop_get_loop(m->owner->loop), m->owner->unlinkedTimer, &after, &never, false);
    }
}

void onUnlinkedTimer(void *data, uint64_t)
{
    auto *d = static_cast<PipeWireScreens::Private *>(data);
    for (const auto &m : d->monitors)
        if (m->paused)
            d->fail();
}

const pw_stream_events streamEvents = [] {
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.state_changed = onStateChanged;
    e.param_changed = onParamChanged;
    e.remove_buffer = onRemoveBuffer;
    e.process = onProcess;
    return e;
}();

void onCoreError(void *data, uint32_t id, int, int res, const char *)
{
    auto *d = static_cast<PipeWireScreens::Private *>(data);
    // The connection itself is gone (the desktop's PipeWire went away).
    if (id == PW_ID_CORE && res == -EPIPE)
        d->fail();
}

const pw_core_events coreEvents = [] {
    pw_core_events e{};
    e.version = PW_VERSION_CORE_EVENTS;
    e.error = onCoreError;
    return e;
}();

const spa_pod *enumFormat(spa_pod_builder &b)
{
    spa_rectangle defSize{1920, 1080}, minSize{1, 1}, maxSize{16384, 16384};
    spa_fraction defRate{30, 1}, minRate{0, 1}, maxRate{1000, 1};
    spa_pod_frame object, choice;
    spa_pod_builder_push_object(&b, &object, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    spa_pod_builder_add(&b, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
                        SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), 0);
    spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_format, 0);
    spa_pod_builder_push_choice(&b, &choice, SPA_CHOICE_Enum, 0);
    const std::vector<uint32_t> formats = offeredVideoFormats();
    spa_pod_builder_id(&b, formats.front()); // the preferred one
    for (uint32_t f : formats)
        spa_pod_builder_id(&b, f);
    spa_pod_builder_pop(&b, &choice);
    spa_pod_builder_add(&b, SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&defSize, &minSize, &maxSize),
                        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&defRate, &minRate, &maxRate), 0);
    return static_cast<const spa_pod *>(spa_pod_builder_pop(&b, &object));
}

} // namespace

PipeWireScreens::PipeWireScreens(std::function<void()> frameArrived, std::function<void()> failed)
    : d(std::make_unique<Private>())
{
    static const bool initialised = [] {
        pw_init(nullptr, nullptr);
        return true;
    }();
    (void)initialised;
    d->frameArrived = std::move(frameArrived);
    d->failed = std::move(failed);
}

PipeWireScreens::~PipeWireScreens() { stop(); }

bool PipeWireScreens::start(int fd, const std::vector<StreamPlacement> &monitors)
{
    stop();
    if (fd < 0)
        return false;
    d->failureReported = false;
    d->loop = pw_thread_loop_new("qorvinel-screen", nullptr);
    if (!d->loop) {
        ::close(fd);
        return false;
    }
    d->context = pw_context_new(pw_thread_loop_get_loop(d->loop), nullptr, 0);
    if (!d->context || pw_thread_loop_start(d->loop) < 0) {
        ::close(fd);
        stop();
        return false;
    }
    pw_thread_loop_lock(d->loop);
    d->core = pw_context_connect_fd(d->context, fd, nullptr, 0); // takes the fd, also on failure
    bool ok = d->core != nullptr;
    if (ok)
        pw_core_add_listener(d->core, &d->coreListener, &coreEvents, d.get());
    d->unlinkedTimer = pw_loop_add_timer(pw_thread_loop_get_loop(d->loop), onUnlinkedTimer, d.get());
    for (size_t i = 0; ok && i < monitors.size(); ++i) {
        auto m = std::make_unique<Monitor>();
        m->owner = d.get();
        m->area = monitors[i].area;
        m->stream = pw_stream_new(d->core, "qorvinel-monitor",
                                  pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                    PW_KEY_MEDIA_ROLE, "Screen", nullptr));
        if (!m->stream) {
            ok = false;
            break;
        }
        pw_stream_add_listener(m->stream, &m->listener, &streamEvents, m.get());
        uint8_t buffer[1024];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
        const spa_pod *params[] = {enumFormat(b)};
        ok = pw_stream_connect(m->stream, PW_DIRECTION_INPUT, monitors[i].node,
                               pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS), params, 1)
            == 0;
        d->monitors.push_back(std::move(m));
    }
    pw_thread_loop_unlock(d->loop);
    if (!ok)
        stop();
    return ok;
}

void PipeWireScreens::stop()
{
    if (d->loop) {
        pw_thread_loop_lock(d->loop);
        for (auto &m : d->monitors) {
            if (!m->stream)
                continue;
            // No more callbacks into us, then the buffer goes back.
            spa_hook_remove(&m->listener);
            d->giveBack(*m);
            pw_stream_destroy(m->stream);
            m->stream = nullptr;
        }
        if (d->unlinkedTimer) {
            pw_loop_destroy_source(pw_thread_loop_get_loop(d->loop), d->unlinkedTimer);
            d->unlinkedTimer = nullptr;
        }
        if (d->core) {
            spa_hook_remove(&d->coreListener);
            pw_core_disconnect(d->core);
            d->core = nullptr;
        }
        pw_thread_loop_unlock(d->loop);
        pw_thread_loop_stop(d->loop);
    }
    if (d->context) {
        pw_context_destroy(d->context);
        d->context = nullptr;
    }
    if (d->loop) {
        pw_thread_loop_destroy(d->loop);
        d->loop = nullptr;
    }
    std::lock_guard lock(d->mutex);
    d->monitors.clear();
}

bool PipeWireScreens::running() const
{
    std::lock_guard lock(d->mutex);
    return !d->monitors.empty();
}

QImage PipeWireScreens::grab(const QRect &region) const
{
    // The lock keeps the held buffers ours while their pixels are read; the
    // stream thread waits at most for this copy of the region.
    std::lock_guard lock(d->mutex);
    std::vector<MonitorPicture> pictures;
    pictures.reserve(d->monitors.size());
    for (const auto &m : d->monitors) {
        MonitorPicture p{m->area, std::nullopt};
        if (m->held && m->layout)
            p.frame = frameOf(m->held->buffer, m->size, *m->layout);
        pictures.push_back(p);
    }
    return composeRegion(pictures, region);
}

std::optional<QPoint> PipeWireScreens::pointer() const
{
    std::lock_guard lock(d->mutex);
    std::vector<CursorSighting> sightings;
    for (const auto &m : d->monitors)
        if (m->cursor)
            sightings.push_back({m->area, m->size, *m->cursor, m->cursorStamp});
    return pointerFrom(sightings);
}

std::vector<uint64_t> PipeWireScreens::frameCounts() const
{
    std::lock_guard lock(d->mutex);
    std::vector<uint64_t> counts;
    for (const auto &m : d->monitors)
        counts.push_back(m->frames);
    return counts;
}

} // namespace qorv::platform
