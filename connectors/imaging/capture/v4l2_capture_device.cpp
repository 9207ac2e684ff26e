#include "connectors/imaging/capture/v4l2_capture_device.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const quint32 V4l2ControlIds[PictureControlCount] = {V4L2_CID_BRIGHTNESS, V4L2_CID_CONTRAST,
                                                     V4L2_CID_HUE, V4L2_CID_SATURATION,
                                                     V4L2_CID_SHARPNESS};
constexpr unsigned BufferCount = 4;
constexpr int MaxDeviceIndex = 63;
constexpr int MaxEnumerated = 64;

QString cardText(const __u8 *bytes, size_t size)
{
    const auto *text = reinterpret_cast<const char *>(bytes);
    return QString::fromUtf8(text, qsizetype(strnlen(text, size)));
}
} // namespace

V4l2CaptureDevice::V4l2CaptureDevice() = default;

V4l2CaptureDevice::~V4l2CaptureDevice()
{
    close();
}

int V4l2CaptureDevice::xioctl(unsigned long request, void *arg) const
{
    int r;
    do {
        r = ::ioctl(m_fd, request, arg);
    } while (r == -1 && errno == EINTR);
    return r;
}

QString V4l2CaptureDevice::errorText(const char *what) const
{
    return QStringLiteral("%1 %2: %3")
        .arg(m_path, QString::fromLatin1(what), QString::fromLocal8Bit(strerror(errno)));
}

bool V4l2CaptureDevice::open(int index)
{
    close();
    if (index < 0 || index > MaxDeviceIndex)
        return fail(QStringLiteral("视频设备编号%1无效").arg(index));
    m_path = QStringLiteral("/dev/video%1").arg(index);
    m_fd = ::open(m_path.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return fail(errorText("open"));
    struct stat st{};
    v4l2_capability cap{};
    if (fstat(m_fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        close();
        return fail(QStringLiteral("%1 不是视频设备").arg(m_path));
    }
    if (xioctl(VIDIOC_QUERYCAP, &cap) == -1) {
        const QString why = errorText("VIDIOC_QUERYCAP");
        close();
        return fail(why);
    }
    const quint32 caps =
        (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) {
        close();
        return fail(QStringLiteral("%1 不能以流方式采集视频").arg(m_path));
    }
    m_name = cardText(cap.card, sizeof cap.card);
    for (int i = 0; i < MaxEnumerated; ++i) {
        v4l2_input in{};
        in.index = __u32(i);
        if (xioctl(VIDIOC_ENUMINPUT, &in) == -1)
            break;
        m_inputs << cardText(in.name, sizeof in.name);
    }
    int current = 0;
    m_input = xioctl(VIDIOC_G_INPUT, &current) == -1 ? 0 : current;
    // MJPEG first: a USB camera sends large sizes at full rate only compressed.
    quint32 yuyv = 0;
    for (int i = 0; i < MaxEnumerated && !m_fourcc; ++i) {
        v4l2_fmtdesc desc{};
        desc.index = __u32(i);
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(VIDIOC_ENUM_FMT, &desc) == -1)
            break;
        if (desc.pixelformat == V4L2_PIX_FMT_MJPEG || desc.pixelformat == V4L2_PIX_FMT_JPEG)
            m_fourcc = desc.pixelformat;
        else if (desc.pixelformat == V4L2_PIX_FMT_YUYV)
            yuyv = desc.pixelformat;
    }
    if (!m_fourcc)
        m_fourcc = yuyv;
    if (!m_fourcc) {
        close();
        return fail(QStringLiteral("%1 既不提供MJPEG也不提供YUYV格式").arg(m_path));
    }
    m_format = TFrameFormat();
    m_format.pixelFormat = m_fourcc == yuyv ? TPixelFormat::Yuyv : TPixelFormat::Mjpeg;
    m_lastError.clear();
    return true;
}

void V4l2CaptureDevice::close()
{
    ++m_generation;
    if (m_fd < 0)
        return;
    stop();
    m_notifier.reset();
    ::close(m_fd);
    m_fd = -1;
    m_inputs.clear();
    m_name.clear();
    m_fourcc = 0;
    m_input = 0;
    m_format = TFrameFormat();
}

bool V4l2CaptureDevice::setInput(int index)
{
    if (m_fd < 0)
        return fail(QStringLiteral("设备未打开"));
    // A device that lists no inputs has just the one it shows.
    if (index == 0 && m_inputs.isEmpty())
        return true;
    if (index < 0 || index >= m_inputs.size())
        return fail(QStringLiteral("%1 没有视频输入%2").arg(m_path).arg(index));
    // Most drivers refuse another input while buffers are allocated.
    const bool wasStreaming = m_streaming;
    if (!m_buffers.empty())
        stop();
    int i = index;
    if (xioctl(VIDIOC_S_INPUT, &i) == -1) {
        const bool ok = fail(errorText("VIDIOC_S_INPUT"));
        if (wasStreaming)
            start();
        return ok;
    }
    m_input = index;
    return wasStreaming ? start() : true;
}

QList<QSize> V4l2CaptureDevice::frameSizes() const
{
    QList<QSize> sizes;
    for (int i = 0; m_fd >= 0 && i < MaxEnumerated; ++i) {
        v4l2_frmsizeenum e{};
        e.index = __u32(i);
        e.pixel_format = m_fourcc;
        if (xioctl(VIDIOC_ENUM_FRAMESIZES, &e) == -1)
            break;
        if (e.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            sizes << QSize(int(e.discrete.width), int(e.discrete.height));
        } else {
            sizes << QSize(int(e.stepwise.min_width), int(e.stepwise.min_height))
                  << QSize(int(e.stepwise.max_width), int(e.stepwise.max_height));
            break;
        }
    }
    return sizes;
}

QList<int> V4l2CaptureDevice::frameRates(const QSize &size) const
{
    QList<int> rates;
    for (int i = 0; m_fd >= 0 && i < MaxEnumerated; ++i) {
        v4l2_frmivalenum e{};
        e.index = __u32(i);
        e.pixel_format = m_fourcc;
        e.width = __u32(size.width());
        e.height = __u32(size.height());
        if (xioctl(VIDIOC_ENUM_FRAMEINTERVALS, &e) == -1 || e.type != V4L2_FRMIVAL_TYPE_DISCRETE)
            break;
        if (e.discrete.numerator > 0)
            rates << int((e.discrete.denominator + e.discrete.numerator / 2) /
                         e.discrete.numerator);
    }
    return rates;
}

bool V4l2CaptureDevice::setFormat(const QSize &size, int frameRate)
{
    if (m_fd < 0)
        return fail(QStringLiteral("设备未打开"));
    if (!m_buffers.empty())
        return fail(QStringLiteral("%1 正在采集，不能改变格式").arg(m_path));
    if (size.width() < 1 || size.height() < 1 || frameRate < 1)
        return fail(QStringLiteral("视频尺寸或帧率无效"));
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = __u32(size.width());
    fmt.fmt.pix.height = __u32(size.height());
    fmt.fmt.pix.pixelformat = m_fourcc;
    fmt.fmt.pix.field = V4L2_FIELD_ANY;
    if (xioctl(VIDIOC_S_FMT, &fmt) == -1)
        return fail(errorText("VIDIOC_S_FMT"));
    TFrameFormat f;
    f.size = QSize(int(std::min<__u32>(fmt.fmt.pix.width, 1u << 20)),
                   int(std::min<__u32>(fmt.fmt.pix.height, 1u << 20)));
    f.pixelFormat = m_format.pixelFormat;
    f.bytesPerLine = fmt.fmt.pix.bytesperline ? qsizetype(fmt.fmt.pix.bytesperline)
                                              : qsizetype(f.size.width()) * 2;
    f.maxFrameBytes = MjpegFrameBound(f.size);
    f.frameRate = frameRate;
    if (fmt.fmt.pix.pixelformat != m_fourcc || !IsUsableFormat(f))
        return fail(QStringLiteral("%1 给出的格式 %2 x %3 无法使用")
                        .arg(m_path)
                        .arg(f.size.width())
                        .arg(f.size.height()));
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(VIDIOC_G_PARM, &parm) == 0 &&
        (parm.parm.capture.capability & V4L2_CAP_TIMEPERFRAME)) {
        parm.parm.capture.timeperframe.numerator = 1;
        parm.parm.capture.timeperframe.denominator = __u32(frameRate);
        if (xioctl(VIDIOC_S_PARM, &parm) == 0 && parm.parm.capture.timeperframe.numerator > 0)
            f.frameRate = std::max(1, int(parm.parm.capture.timeperframe.denominator /
                                          parm.parm.capture.timeperframe.numerator));
    }
    m_format = f;
    return true;
}

TControlRange V4l2CaptureDevice::controlRange(TPictureControl control) const
{
    TControlRange range;
    if (m_fd < 0 || control < 0 || control >= PictureControlCount)
        return range;
    v4l2_queryctrl q{};
    q.id = V4l2ControlIds[control];
    if (xioctl(VIDIOC_QUERYCTRL, &q) == -1 || (q.flags & V4L2_CTRL_FLAG_DISABLED) ||
        q.type != V4L2_CTRL_TYPE_INTEGER || q.maximum < q.minimum)
        return range;
    range.present = true;
    range.minimum = q.minimum;
    range.maximum = q.maximum;
    range.step = std::max(1, q.step);
    range.defaultValue = std::clamp(q.default_value, q.minimum, q.maximum);
    return range;
}

int V4l2CaptureDevice::control(TPictureControl control) const
{
    if (m_fd < 0 || control < 0 || control >= PictureControlCount)
        return 0;
    v4l2_control c{};
    c.id = V4l2ControlIds[control];
    return xioctl(VIDIOC_G_CTRL, &c) == -1 ? controlRange(control).defaultValue : c.value;
}

bool V4l2CaptureDevice::setControl(TPictureControl control, int value)
{
    const TControlRange range = controlRange(control);
    if (!range.present)
        return fail(QStringLiteral("%1 没有这项画面参数").arg(m_path));
    v4l2_control c{};
    c.id = V4l2ControlIds[control];
    c.value = std::clamp(value, range.minimum, range.maximum);
    if (xioctl(VIDIOC_S_CTRL, &c) == -1)
        return fail(errorText("VIDIOC_S_CTRL"));
    return true;
}

bool V4l2CaptureDevice::allocateBuffers()
{
    v4l2_requestbuffers req{};
    req.count = BufferCount;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    if (xioctl(VIDIOC_REQBUFS, &req) == -1)
        return fail(errorText("VIDIOC_REQBUFS"));
    if (req.count < 2 || req.count > 32) {
        releaseBuffers();
        return fail(QStringLiteral("%1 给出的缓冲区数目不可用").arg(m_path));
    }
    for (__u32 i = 0; i < req.count; ++i) {
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        buf.index = i;
        if (xioctl(VIDIOC_QUERYBUF, &buf) == -1) {
            const QString why = errorText("VIDIOC_QUERYBUF");
            releaseBuffers();
            return fail(why);
        }
        void *start =
            mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, buf.m.offset);
        if (start == MAP_FAILED) {
            const QString why = errorText("mmap");
            releaseBuffers();
            return fail(why);
        }
        m_buffers.push_back({start, buf.length});
    }
    return true;
}

void V4l2CaptureDevice::releaseBuffers()
{
    for (const Buffer &b : m_buffers)
        munmap(b.start, b.length);
    m_buffers.clear();
    if (m_fd >= 0) {
        v4l2_requestbuffers req{};
        req.count = 0;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        xioctl(VIDIOC_REQBUFS, &req);
    }
}

bool V4l2CaptureDevice::queueAll()
{
    for (size_t i = 0; i < m_buffers.size(); ++i) {
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        buf.index = __u32(i);
        if (xioctl(VIDIOC_QBUF, &buf) == -1)
            return fail(errorText("VIDIOC_QBUF"));
    }
    return true;
}

bool V4l2CaptureDevice::start()
{
    if (m_fd < 0 || !IsUsableFormat(m_format))
        return fail(QStringLiteral("设备未打开或格式未定"));
    if (m_streaming)
        return true;
    if (m_buffers.empty() && !allocateBuffers())
        return false;
    // After VIDIOC_STREAMOFF every buffer is back with us.
    if (!queueAll())
        return false;
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(VIDIOC_STREAMON, &type) == -1)
        return fail(errorText("VIDIOC_STREAMON"));
    m_streamOn = true;
    if (!m_notifier) {
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                         [this] { readFrames(); });
    }
    m_notifier->setEnabled(true);
    beginStream();
    m_streaming = true;
    return true;
}

bool V4l2CaptureDevice::streamOff()
{
    if (m_notifier)
        m_notifier->setEnabled(false);
    bool ok = true;
    if (m_streamOn) {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        ok = xioctl(VIDIOC_STREAMOFF, &type) == 0;
        m_streamOn = false;
    }
    m_streaming = false;
    return ok;
}

bool V4l2CaptureDevice::pause()
{
    if (m_fd < 0)
        return fail(QStringLiteral("设备未打开"));
    if (!streamOff())
        return fail(errorText("VIDIOC_STREAMOFF"));
    return true;
}

void V4l2CaptureDevice::stop()
{
    streamOff();
    releaseBuffers();
}

void V4l2CaptureDevice::lost(const QString &why)
{
    log(QStringLiteral("视频设备已中断，停止采集：") + why);
    streamOff();
}

void V4l2CaptureDevice::readFrames()
{
    const quint64 generation = m_generation;
    // At most one round of the buffers per wake-up, so a fast device cannot hold the loop.
    for (size_t n = 0; n < m_buffers.size() && m_streamOn; ++n) {
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        if (xioctl(VIDIOC_DQBUF, &buf) == -1) {
            if (errno != EAGAIN)
                lost(errorText("VIDIOC_DQBUF"));
            return;
        }
        if (buf.index >= m_buffers.size()) {
            lost(QStringLiteral("%1 交回了不存在的缓冲区").arg(m_path));
            return;
        }
        const Buffer &b = m_buffers[buf.index];
        deliverRaw(static_cast<const uchar *>(b.start),
                   qsizetype(std::min<size_t>(buf.bytesused, b.length)));
        // The frame's handler may have paused or closed the device.
        if (generation != m_generation || !m_streamOn)
            return;
        if (xioctl(VIDIOC_QBUF, &buf) == -1) {
            lost(errorText("VIDIOC_QBUF"));
            return;
        }
    }
}
