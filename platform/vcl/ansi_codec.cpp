#include "platform/vcl/ansi_codec.h"

#include "platform/vcl/format.h"

#include <QMutex>
#include <algorithm>
#include <cstring>
#include <atomic>
#include <cerrno>
#include <iconv.h>
#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qel::ansi {
namespace {

QMutex g_nameLock;
QByteArray g_codePage = "CP936";
std::atomic<int> g_generation{0};

bool knownToIconv(const QByteArray &name)
{
    iconv_t probe = iconv_open(name.constData(), "UTF-16LE");
    if (probe == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(probe);
    return true;
}

bool isAscii(const char *p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

bool isAscii(const QChar *p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if (p[i].unicode() >= 0x80)
            return false;
    return true;
}

// One pair of converters per thread, reopened when the code page changes.
struct Converters {
    int generation = -1;
    iconv_t toAnsi = reinterpret_cast<iconv_t>(-1);
    iconv_t fromAnsi = reinterpret_cast<iconv_t>(-1);
    ~Converters() { close(); }
    void close()
    {
        if (toAnsi != reinterpret_cast<iconv_t>(-1))
            iconv_close(toAnsi);
        if (fromAnsi != reinterpret_cast<iconv_t>(-1))
            iconv_close(fromAnsi);
        toAnsi = fromAnsi = reinterpret_cast<iconv_t>(-1);
    }
    void ensure()
    {
        int gen = g_generation.load();
        if (gen == generation)
            return;
        close();
        QByteArray cp = codePage();
        toAnsi = iconv_open(cp.constData(), "UTF-16LE");
        fromAnsi = iconv_open("UTF-16LE", cp.constData());
        generation = gen;
    }
};

Converters &converters()
{
    thread_local Converters c;
    c.ensure();
    return c;
}

// Double-byte code pages (the Chinese, Japanese and Korean ones) convert through tables
// that iconv fills a page at a time: a lead byte's 256 two-byte sequences, or 256
// characters' bytes. A text holding anything the tables do not cover (a surrogate, a
// sequence of more than two bytes, a character of more than one UTF-16 unit) goes
// through iconv whole, so both ways give the same bytes. Pages are learnt under a lock
// and never change afterwards; readers take them without one.
class DbcsTables
{
public:
    explicit DbcsTables(const QByteArray &cp)
    {
        m_toAnsi = iconv_open(cp.constData(), "UTF-16LE");
        m_fromAnsi = iconv_open("UTF-16LE", cp.constData());
        m_ok = m_toAnsi != kNoIconv && m_fromAnsi != kNoIconv;
        for (int b = 0x80; m_ok && b < 0x100; ++b) {
            const char byte = char(b);
            char16_t units[2] = {};
            switch (decodeOne(&byte, 1, units)) {
            case 1:
                m_single[b] = units[0];
                m_kind[b] = Single;
                break;
            case kInvalid: m_kind[b] = Invalid; break;
            case kIncomplete: m_kind[b] = Lead; break;
            default: m_kind[b] = Slow; break;
            }
        }
    }
    ~DbcsTables()
    {
        for (auto &p : m_pages)
            delete p.load();
        for (auto &b : m_blocks)
            delete b.load();
        if (m_toAnsi != kNoIconv)
            iconv_close(m_toAnsi);
        if (m_fromAnsi != kNoIconv)
            iconv_close(m_fromAnsi);
    }
    DbcsTables(const DbcsTables &) = delete;
    DbcsTables &operator=(const DbcsTables &) = delete;

    bool usable() const { return m_ok; }

    // Writes at most n units to d; -1 when the bytes need iconv.
    qsizetype decode(const char *data, qsizetype n, char16_t *const start)
    {
        const auto *p = reinterpret_cast<const unsigned char *>(data);
        char16_t *d = start;
        qsizetype i = 0;
        while (i < n) {
            const unsigned char b = p[i];
            if (b < 0x80) {
                *d++ = b;
                ++i;
                continue;
            }
            switch (m_kind[b]) {
            case Single: *d++ = m_single[b]; ++i; continue;
            case Invalid: *d++ = u'?'; ++i; continue;
            case Lead: break;
            default: return -1;
            }
            const Page *page = pageOf(b);
            if (page->slow)
                return -1;
            const char16_t c = i + 1 < n ? page->chars[p[i + 1]] : 0;
            if (c) {
                *d++ = c;
                i += 2;
            } else {
                // Not a pair of the code page (or cut off): "?" for the lead byte alone.
                *d++ = u'?';
                ++i;
            }
        }
        return d - start;
    }

    // Writes at most 2n bytes to d; -1 when the text needs iconv. *lossless: every
    // character decodes back to itself.
    qsizetype encode(const QChar *text, qsizetype n, char *const start, bool *lossless)
    {
        char *d = start;
        bool same = true;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t u = text[i].unicode();
            if (u < 0x80) {
                *d++ = char(u);
                continue;
            }
            if (QChar::isSurrogate(u))
                return -1;
            const quint32 e = blockOf(u >> 8)->codes[u & 0xFF];
            switch (e >> 16 & 3) {
            case 0: *d++ = '?'; break;
            case 1: *d++ = char(e & 0xFF); break;
            case 2:
                *d++ = char(e >> 8 & 0xFF);
                *d++ = char(e & 0xFF);
                break;
            default: return -1;
            }
            same = same && (e & kRoundTrip);
        }
        if (lossless)
            *lossless = same;
        return d - start;
    }

    // Bytes of the text, -1 when it needs iconv. *lossless as encode() answers it.
    qsizetype length(const QChar *text, qsizetype n, bool *lossless = nullptr)
    {
        qsizetype total = 0;
        bool same = true;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t u = text[i].unicode();
            if (u < 0x80) {
                ++total;
                continue;
            }
            if (QChar::isSurrogate(u))
                return -1;
            const quint32 e = blockOf(u >> 8)->codes[u & 0xFF];
            const int len = e >> 16 & 3;
            if (len == 3)
                return -1;
            total += len ? len : 1;
            same = same && (e & kRoundTrip);
        }
        if (lossless)
            *lossless = same;
        return total;
    }

private:
    static inline const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);
    static constexpr int kInvalid = -1, kIncomplete = -2;
    static constexpr quint32 kRoundTrip = 1u << 18;
    enum Kind : unsigned char { Ascii, Single, Invalid, Lead, Slow };
    struct Page {
        char16_t chars[256] = {}; // 0: not a pair of the code page
        bool slow = false;
    };
    struct Block {
        quint32 codes[256]; // bytes (big-endian), their count << 16 (3: longer), kRoundTrip
    };

    // UTF-16 units of one sequence decoded whole, kInvalid or kIncomplete.
    int decodeOne(const char *bytes, size_t n, char16_t *units)
    {
        iconv(m_fromAnsi, nullptr, nullptr, nullptr, nullptr);
        char *in = const_cast<char *>(bytes);
        char buf[16];
        char *outp = buf;
        size_t inLeft = n, outLeft = sizeof buf;
        const size_t r = iconv(m_fromAnsi, &in, &inLeft, &outp, &outLeft);
        if (r == size_t(-1))
            return errno == EINVAL ? kIncomplete : kInvalid;
        if (inLeft != 0)
            return kInvalid;
        const int count = int(outp - buf) / 2;
        for (int k = 0; k < count && k < 2; ++k)
            units[k] = char16_t(uchar(buf[2 * k]) | uchar(buf[2 * k + 1]) << 8);
        return count;
    }

    // The table in slot, filled by fill under the lock the first time it is asked for.
    template <typename T, typename Fill> const T *learnt(std::atomic<const T *> &slot, Fill fill)
    {
        if (const T *t = slot.load(std::memory_order_acquire))
            return t;
        std::lock_guard<std::mutex> lock(m_learn);
        if (const T *t = slot.load(std::memory_order_acquire))
            return t;
        auto *made = new T;
        fill(*made);
        slot.store(made, std::memory_order_release);
        return made;
    }

    const Page *pageOf(unsigned char lead)
    {
        return learnt(m_pages[lead], [&](Page &page) { fillPage(lead, page); });
    }

    const Block *blockOf(unsigned char high)
    {
        return learnt(m_blocks[high], [&](Block &block) { fillBlock(high, block); });
    }

    void fillPage(unsigned char lead, Page &page)
    {
        for (int t = 0; t < 256; ++t) {
            const char pair[2] = {char(lead), char(t)};
            char16_t units[2] = {};
            const int r = decodeOne(pair, 2, units);
            if (r == 1 && units[0] != 0)
                page.chars[t] = units[0];
            else if (r != kInvalid)
                page.slow = true; // longer sequences, or more than one unit
        }
    }

    void fillBlock(unsigned char high, Block &block)
    {
        for (int lo = 0; lo < 256; ++lo) {
            const char16_t u = char16_t(high << 8 | lo);
            quint32 &e = block.codes[lo];
            e = 0;
            if (QChar::isSurrogate(u))
                continue;
            iconv(m_toAnsi, nullptr, nullptr, nullptr, nullptr);
            char in16[2] = {char(u & 0xFF), char(u >> 8)};
            char *in = in16;
            char buf[16];
            char *outp = buf;
            size_t inLeft = 2, outLeft = sizeof buf;
            if (iconv(m_toAnsi, &in, &inLeft, &outp, &outLeft) == size_t(-1))
                continue; // not in the code page: "?"
            iconv(m_toAnsi, nullptr, nullptr, &outp, &outLeft); // a stateful page's reset
            const int len = int(outp - buf);
            if (len < 1 || len > 2) {
                e = 3u << 16;
                continue;
            }
            e = quint32(len) << 16 |
                (len == 1 ? uchar(buf[0]) : quint32(uchar(buf[0])) << 8 | uchar(buf[1]));
            char16_t back[2] = {};
            if (decodeOne(buf, size_t(len), back) == 1 && back[0] == u)
                e |= kRoundTrip;
        }
    }

    bool m_ok = false;
    iconv_t m_toAnsi = kNoIconv;
    iconv_t m_fromAnsi = kNoIconv;
    std::mutex m_learn;
    std::array<Kind, 256> m_kind{};
    std::array<char16_t, 256> m_single{};
    std::array<std::atomic<const Page *>, 256> m_pages{};
    std::array<std::atomic<const Block *>, 256> m_blocks{};
};

// Code pages read through tables: the double-byte ones, whose sequences stand alone.
bool tableCodePage(const QByteArray &name)
{
    static const char *const kPages[] = {"CP936",  "GBK",      "GB2312", "EUC-CN", "CP950",
                                         "BIG5",   "CP949",    "UHC",    "EUC-KR", "CP932",
                                         "SJIS",   "SHIFT_JIS", "EUC-JP-MS"};
    for (const char *p : kPages)
        if (name.compare(p, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The tables of the code page in use; null when it goes through iconv. Tables of an
// earlier code page stay until the process ends (a thread may still read them).
struct TablesInUse {
    std::atomic<int> generation{-1};
    std::atomic<DbcsTables *> tables{nullptr};
    std::mutex lock;
    std::vector<std::unique_ptr<DbcsTables>> all;
};

DbcsTables *lookUpTables(int gen)
{
    static TablesInUse current;
    if (current.generation.load(std::memory_order_acquire) == gen)
        return current.tables.load(std::memory_order_acquire);
    std::lock_guard<std::mutex> lock(current.lock);
    if (current.generation.load(std::memory_order_relaxed) != gen) {
        DbcsTables *made = nullptr;
        const QByteArray cp = codePage();
        if (tableCodePage(cp)) {
            auto t = std::make_unique<DbcsTables>(cp);
            if (t->usable()) {
                made = t.get();
                current.all.push_back(std::move(t));
            }
        }
        current.tables.store(made, std::memory_order_release);
        current.generation.store(gen, std::memory_order_release);
    }
    return current.tables.load(std::memory_order_acquire);
}

DbcsTables *dbcsTables()
{
    // Each thread keeps the answer until the code page changes.
    thread_local int seen = -1;
    thread_local DbcsTables *known = nullptr;
    const int gen = g_generation.load(std::memory_order_acquire);
    if (gen != seen) {
        known = lookUpTables(gen);
        seen = gen;
    }
    return known;
}

}  // namespace

QByteArray codePage()
{
    QMutexLocker lock(&g_nameLock);
    return g_codePage;
}

bool setCodePage(const QByteArray &name)
{
    if (name.isEmpty() || !knownToIconv(name))
        return false;
    {
        QMutexLocker lock(&g_nameLock);
        g_codePage = name;
    }
    ++g_generation;
    // Money written with "%m" must survive the trip into the code page.
    QString sign = QStringLiteral("\uFFE5");
    for (const QString &candidate : {QStringLiteral("\uFFE5"), QStringLiteral("\u00A5")}) {
        if (decode(encode(candidate)) == candidate) {
            sign = candidate;
            break;
        }
    }
    SetCurrencyString(sign);
    return true;
}

bool applyCodePageSetting(const QString &value)
{
    const QByteArray name = value.trimmed().toLatin1();
    if (name.isEmpty() || name == codePage())
        return true;
    return setCodePage(name);
}

namespace
{
// The site's code page from the environment, before anything is encoded.
[[maybe_unused]] const bool g_fromEnvironment = [] {
    const QByteArray name = qgetenv("QEL_CODEPAGE").trimmed();
    return !name.isEmpty() && setCodePage(name);
}();
} // namespace

namespace
{
QByteArray encodeWithIconv(const QString &text)
{
    Converters &c = converters();
    if (c.toAnsi == reinterpret_cast<iconv_t>(-1))
        return text.toLatin1();
    iconv(c.toAnsi, nullptr, nullptr, nullptr, nullptr);
    QByteArray out;
    out.resize(text.size() * 4 + 16);
    char *in = reinterpret_cast<char *>(const_cast<QChar *>(text.constData()));
    size_t inLeft = static_cast<size_t>(text.size()) * 2;
    char *dst = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    while (inLeft > 0) {
        size_t r = iconv(c.toAnsi, &in, &inLeft, &dst, &outLeft);
        if (r != static_cast<size_t>(-1))
            break;
        if (errno == EILSEQ || errno == EINVAL) {
            // Skip one UTF-16 character (a surrogate pair counts as one).
            ushort u = static_cast<uchar>(in[0]) | (static_cast<uchar>(in[1]) << 8);
            size_t skip = 2;
            if (u >= 0xD800 && u < 0xDC00 && inLeft >= 4)
                skip = 4;
            in += skip;
            inLeft -= std::min(skip, inLeft);
            if (outLeft < 1)
                break;
            *dst++ = '?';
            --outLeft;
        } else {  // E2BIG cannot happen with 4 bytes per UTF-16 unit
            break;
        }
    }
    out.resize(dst - out.data());
    return out;
}
} // namespace

QByteArray encode(const QString &text)
{
    return encode(QStringView(text), nullptr);
}

QByteArray encode(QStringView text, bool *lossless)
{
    if (isAscii(text.data(), text.size())) {
        if (lossless)
            *lossless = true;
        return text.toLatin1();
    }
    if (DbcsTables *t = dbcsTables()) {
        QByteArray out(text.size() * 2, Qt::Uninitialized);
        const qsizetype n = t->encode(text.data(), text.size(), out.data(), lossless);
        if (n >= 0) {
            out.truncate(n);
            return out;
        }
    }
    const QString whole = text.toString();
    QByteArray out = encodeWithIconv(whole);
    if (lossless)
        *lossless = decode(out) == whole;
    return out;
}

namespace
{
// Bytes through a converter to UTF-16; an invalid or cut-off byte becomes "?".
QString decodeWithIconv(iconv_t cd, const char *data, qsizetype size)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    QString out;
    out.resize(size * 2 + 4); // a byte may stand for two units (a base and a mark)
    char *in = const_cast<char *>(data);
    size_t inLeft = static_cast<size_t>(size);
    char *base = reinterpret_cast<char *>(out.data());
    char *dst = base;
    size_t outLeft = static_cast<size_t>(out.size()) * 2;
    while (inLeft > 0) {
        size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
        if (r != static_cast<size_t>(-1))
            break;
        if (errno == EILSEQ || errno == EINVAL) {
            // An invalid or cut-off byte: a "?" in its place, after any letter held back,
            // go on with the next one.
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, &dst, &outLeft);
            if (outLeft < 2)
                break;
            dst[0] = '?';
            dst[1] = 0;
            dst += 2;
            outLeft -= 2;
        } else {
            break;
        }
    }
    // The end of the input: converters that hold a letter back until they know no
    // combining mark follows (CP1255, CP1258) give it now.
    iconv(cd, nullptr, nullptr, &dst, &outLeft);
    out.resize((dst - base) / 2);
    return out;
}
} // namespace

QString decode(const QByteArray &bytes)
{
    return decode(bytes.constData(), bytes.size());
}

QString decode(const char *data, qsizetype size)
{
    if (isAscii(data, size))
        return QString::fromLatin1(data, size);
    if (DbcsTables *t = dbcsTables()) {
        QString out(size, Qt::Uninitialized);
        const qsizetype n = t->decode(data, size, reinterpret_cast<char16_t *>(out.data()));
        if (n >= 0) {
            out.truncate(n);
            return out;
        }
    }
    Converters &c = converters();
    if (c.fromAnsi == reinterpret_cast<iconv_t>(-1))
        return QString::fromLatin1(data, size);
    return decodeWithIconv(c.fromAnsi, data, size);
}

CodePageDecoder::CodePageDecoder(const QByteArray &codePageName)
    : m_name(codePageName.toUpper()),
      m_cd(m_name.isEmpty() ? reinterpret_cast<iconv_t>(-1)
                            : iconv_open("UTF-16LE", m_name.constData()))
{
}

CodePageDecoder::~CodePageDecoder()
{
    if (known())
        iconv_close(m_cd);
}

bool CodePageDecoder::known() const
{
    return m_cd != reinterpret_cast<iconv_t>(-1);
}

QString CodePageDecoder::decode(const char *data, qsizetype size)
{
    if (!known() || isAscii(data, size))
        return qel::ansi::decode(data, size);
    // The code page in use reads through its tables, when it has them.
    const int gen = g_generation.load(std::memory_order_acquire);
    if (gen != m_generation) {
        m_generation = gen;
        m_isInUse = m_name == codePage().toUpper();
    }
    if (m_isInUse)
        return qel::ansi::decode(data, size);
    return decodeWithIconv(m_cd, data, size);
}

qsizetype encodedLength(QStringView text, bool *lossless)
{
    if (isAscii(text.data(), text.size())) {
        if (lossless)
            *lossless = true;
        return text.size();
    }
    if (DbcsTables *t = dbcsTables()) {
        const qsizetype n = t->length(text.data(), text.size(), lossless);
        if (n >= 0)
            return n;
    }
    return encode(text, lossless).size();
}

void encodeInto(QStringView text, char *dst)
{
    const QChar *p = text.data();
    const qsizetype n = text.size();
    if (isAscii(p, n)) {
        for (qsizetype i = 0; i < n; ++i)
            dst[i] = char(p[i].unicode());
        return;
    }
    if (DbcsTables *t = dbcsTables()) {
        if (t->encode(p, n, dst, nullptr) >= 0)
            return;
    }
    const QByteArray bytes = encode(text, nullptr);
    std::memcpy(dst, bytes.constData(), size_t(bytes.size()));
}

qsizetype decodeInto(const char *data, qsizetype size, char16_t *dst)
{
    if (isAscii(data, size)) {
        for (qsizetype i = 0; i < size; ++i)
            dst[i] = static_cast<unsigned char>(data[i]);
        return size;
    }
    if (DbcsTables *t = dbcsTables()) {
        const qsizetype n = t->decode(data, size, dst);
        if (n >= 0)
            return n;
    }
    const QString text = decode(data, size);
    if (text.size() > size)
        return -1;
    std::memcpy(dst, text.utf16(), size_t(text.size()) * sizeof(char16_t));
    return text.size();
}

namespace
{
// Bytes of each BMP character in the code page, learnt one character at a time, for
// code pages where a text's bytes are the sum of its characters' (all but stateful ones).
struct CharLengths {
    int generation = -1;
    bool additive = false;
    std::unique_ptr<unsigned char[]> bytes; // 0 until learnt

    void ensure()
    {
        const int gen = g_generation.load();
        if (gen == generation)
            return;
        generation = gen;
        const qsizetype one = encode(QStringLiteral("\u4E2D")).size();
        additive = encode(QStringLiteral("a")).size() == 1 &&
                   encode(QStringLiteral("\u4E2Da\u4E2D")).size() == 2 * one + 1;
        bytes.reset(new unsigned char[0x10000]());
    }
};
} // namespace

qsizetype byteLength(const QString &text)
{
    const QChar *p = text.constData();
    const qsizetype n = text.size();
    if (isAscii(p, n))
        return n;
    if (DbcsTables *t = dbcsTables()) {
        const qsizetype bytes = t->length(p, n);
        if (bytes >= 0)
            return bytes;
    }
    thread_local CharLengths lengths;
    lengths.ensure();
    if (!lengths.additive)
        return encode(text).size();
    qsizetype total = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i].unicode();
        if (u < 0x80) {
            ++total;
            continue;
        }
        if (QChar::isSurrogate(u))
            return encode(text).size();
        unsigned char &b = lengths.bytes[u];
        if (!b)
            b = static_cast<unsigned char>(
                std::clamp<qsizetype>(encode(QString(QChar(u))).size(), 1, 255));
        total += b;
    }
    return total;
}

QString leftBytes(const QString &text, qsizetype bytes)
{
    if (bytes <= 0)
        return QString();
    if (byteLength(text) <= bytes)
        return text;
    // A start's byte length grows with its length: find the longest that fits.
    qsizetype fits = 0, tooLong = text.size();
    while (tooLong - fits > 1) {
        qsizetype mid = fits + (tooLong - fits) / 2;
        if (text.at(mid - 1).isHighSurrogate())
            --mid; // never half a pair
        if (mid <= fits) {
            mid = fits + 1 + (text.at(fits).isHighSurrogate() ? 1 : 0);
            if (mid >= tooLong)
                break;
        }
        if (byteLength(text.left(mid)) <= bytes)
            fits = mid;
        else
            tooLong = mid;
    }
    return text.left(fits);
}

}  // namespace qel::ansi
