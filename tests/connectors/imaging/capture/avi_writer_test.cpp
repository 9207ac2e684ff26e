// Recordings read back by a RIFF reader of the test's own: the chunk tree, the sizes, the
// index pointing at each frame, and a file that stops short of the size limit whole.
#include "connectors/imaging/capture/avi_writer.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QtEndian>
#include <vector>

namespace
{
struct Chunk {
    QByteArray id;     // four characters
    QByteArray type;   // lists: their type
    qint64 at = 0;     // offset of the id
    quint32 size = 0;  // the size field
    QByteArray data;   // plain chunks: their bytes
    std::vector<Chunk> children;
};

quint32 le32(const QByteArray &b, qint64 at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// Chunks of [from, to); false on a chunk that runs past its parent or an odd start.
bool readChunks(const QByteArray &file, qint64 from, qint64 to, std::vector<Chunk> &out)
{
    qint64 pos = from;
    while (pos < to) {
        if (pos + 8 > to)
            return false;
        Chunk c;
        c.id = file.mid(pos, 4);
        c.at = pos;
        c.size = le32(file, pos + 4);
        const qint64 end = pos + 8 + c.size;
        if (end > to)
            return false;
        if (c.id == "LIST" || c.id == "RIFF") {
            c.type = file.mid(pos + 8, 4);
            if (!readChunks(file, pos + 12, end, c.children))
                return false;
        } else {
            c.data = file.mid(pos + 8, c.size);
        }
        out.push_back(c);
        pos = end + (c.size & 1);
    }
    return pos == to;
}

const Chunk *find(const std::vector<Chunk> &chunks, const char *id, const char *type = nullptr)
{
    for (const Chunk &c : chunks)
        if (c.id == id && (!type || c.type == type))
            return &c;
    return nullptr;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(AviRecording, ThreeFramesReadBackThroughTheIndex)
{
    const QString path = qeltest::tempDir() + "/vid00001.avi";
    const QList<QByteArray> frames = {QByteArray(1001, 'a'), QByteArray(2000, 'b'),
                                      QByteArray(7, 'c')}; // odd sizes are padded
    AviWriter writer;
    ASSERT_TRUE(writer.open(path, QSize(640, 480), 25));
    for (const QByteArray &f : frames)
        ASSERT_TRUE(writer.addFrame(f));
    ASSERT_TRUE(writer.close());

    const QByteArray file = readAll(path);
    std::vector<Chunk> top;
    ASSERT_TRUE(readChunks(file, 0, file.size(), top)) << "chunk sizes add up to the file";
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].type, "AVI ");
    EXPECT_EQ(qint64(top[0].size), file.size() - 8);

    const Chunk *hdrl = find(top[0].children, "LIST", "hdrl");
    ASSERT_NE(hdrl, nullptr);
    const Chunk *avih = find(hdrl->children, "avih");
    ASSERT_NE(avih, nullptr);
    ASSERT_EQ(avih->data.size(), 56);
    EXPECT_EQ(le32(avih->data, 0), 40000u) << "microseconds a frame";
    EXPECT_EQ(le32(avih->data, 12) & 0x10, 0x10u) << "has an index";
    EXPECT_EQ(le32(avih->data, 16), 3u) << "total frames";
    EXPECT_EQ(le32(avih->data, 24), 1u) << "streams";
    EXPECT_EQ(le32(avih->data, 32), 640u);
    EXPECT_EQ(le32(avih->data, 36), 480u);
    const Chunk *strl = find(hdrl->children, "LIST", "strl");
    ASSERT_NE(strl, nullptr);
    const Chunk *strh = find(strl->children, "strh");
    const Chunk *strf = find(strl->children, "strf");
    ASSERT_TRUE(strh && strf);
    EXPECT_EQ(strh->data.left(8), "vidsMJPG");
    EXPECT_EQ(le32(strh->data, 20), 1u);  // scale
    EXPECT_EQ(le32(strh->data, 24), 25u); // rate
    EXPECT_EQ(le32(strh->data, 32), 3u);  // length
    EXPECT_EQ(strf->data.mid(16, 4), "MJPG");

    const Chunk *movi = find(top[0].children, "LIST", "movi");
    ASSERT_NE(movi, nullptr);
    ASSERT_EQ(movi->children.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(movi->children[size_t(i)].id, "00dc");
        EXPECT_EQ(movi->children[size_t(i)].data, frames[i]);
    }

    const Chunk *idx1 = find(top[0].children, "idx1");
    ASSERT_NE(idx1, nullptr);
    ASSERT_EQ(idx1->data.size(), 48);
    const qint64 moviType = movi->at + 8; // offsets count from the list's type code
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const qint64 e = i * 16;
        EXPECT_EQ(idx1->data.mid(e, 4), "00dc");
        EXPECT_EQ(le32(idx1->data, e + 4), 0x10u) << "key frame";
        const qint64 at = moviType + le32(idx1->data, e + 8);
        EXPECT_EQ(at, movi->children[size_t(i)].at);
        EXPECT_EQ(file.mid(at, 4), "00dc");
        EXPECT_EQ(le32(idx1->data, e + 12), quint32(frames[i].size()));
        EXPECT_EQ(file.mid(at + 8, frames[i].size()), frames[i]);
    }
}

TEST(AviRecording, AFrameThatWouldPassTheLimitIsRefusedAndTheFileStaysWhole)
{
    const QString path = qeltest::tempDir() + "/limit.avi";
    AviWriter writer;
    ASSERT_TRUE(writer.open(path, QSize(320, 240), 10));
    // Header 224, each frame 8 + 1000, the index 8 + 16 per frame.
    writer.setMaxFileBytes(224 + 2 * 1008 + 8 + 2 * 16);
    EXPECT_TRUE(writer.addFrame(QByteArray(1000, 'x')));
    EXPECT_TRUE(writer.addFrame(QByteArray(1000, 'y')));
    EXPECT_FALSE(writer.limitReached());
    EXPECT_FALSE(writer.addFrame(QByteArray(1000, 'z')));
    EXPECT_TRUE(writer.limitReached());
    EXPECT_FALSE(writer.addFrame(QByteArray(1, 'z'))) << "not even one byte more";
    ASSERT_TRUE(writer.close());

    const QByteArray file = readAll(path);
    EXPECT_EQ(file.size(), writer.maxFileBytes());
    std::vector<Chunk> top;
    ASSERT_TRUE(readChunks(file, 0, file.size(), top));
    const Chunk *movi = find(top[0].children, "LIST", "movi");
    ASSERT_NE(movi, nullptr);
    EXPECT_EQ(movi->children.size(), 2u);
    EXPECT_FALSE(file.contains('z'));
}

// A recording with sound: a second stream of PCM whose pieces lie between the frames in the
// order they came, each in the index, the stream's length counting its sample frames.
TEST(AviRecording, SoundIsASecondStreamOfPcmBetweenTheFrames)
{
    const QString path = qeltest::tempDir() + "/vid00002.avi";
    const TAudioFormat sound{22050, 1};
    AviWriter writer;
    ASSERT_TRUE(writer.open(path, QSize(320, 240), 10, &sound));
    ASSERT_TRUE(writer.hasAudio());
    const QByteArray pieces[] = {QByteArray(882, 'a'), QByteArray(4410, 'b')};
    ASSERT_TRUE(writer.addFrame(QByteArray(101, 'f')));
    ASSERT_TRUE(writer.addAudio(pieces[0]));
    ASSERT_TRUE(writer.addAudio(QByteArray())) << "nothing captured is fine";
    ASSERT_TRUE(writer.addFrame(QByteArray(100, 'g')));
    ASSERT_TRUE(writer.addAudio(pieces[1]));
    EXPECT_FALSE(writer.addAudio(QByteArray(3, 'c'))) << "half a sample";
    ASSERT_TRUE(writer.close());

    const QByteArray file = readAll(path);
    std::vector<Chunk> top;
    ASSERT_TRUE(readChunks(file, 0, file.size(), top)) << "chunk sizes add up to the file";
    const Chunk *hdrl = find(top[0].children, "LIST", "hdrl");
    ASSERT_NE(hdrl, nullptr);
    const Chunk *avih = find(hdrl->children, "avih");
    ASSERT_NE(avih, nullptr);
    EXPECT_EQ(le32(avih->data, 16), 2u) << "total frames";
    EXPECT_EQ(le32(avih->data, 24), 2u) << "streams";
    std::vector<const Chunk *> streams;
    for (const Chunk &c : hdrl->children)
        if (c.id == "LIST" && c.type == "strl")
            streams.push_back(&c);
    ASSERT_EQ(streams.size(), 2u);
    const Chunk *strh = find(streams[1]->children, "strh");
    const Chunk *strf = find(streams[1]->children, "strf");
    ASSERT_TRUE(strh && strf);
    EXPECT_EQ(strh->data.left(4), "auds");
    EXPECT_EQ(le32(strh->data, 20), 2u) << "scale: bytes a sample frame";
    EXPECT_EQ(le32(strh->data, 24), 44100u) << "rate: bytes a second";
    EXPECT_EQ(le32(strh->data, 32), quint32((882 + 4410) / 2)) << "length in sample frames";
    EXPECT_EQ(le32(strh->data, 44), 2u) << "sample size";
    ASSERT_EQ(strf->data.size(), 18);
    EXPECT_EQ(qFromLittleEndian<quint16>(strf->data.constData()), 1) << "PCM";
    EXPECT_EQ(qFromLittleEndian<quint16>(strf->data.constData() + 2), 1) << "channels";
    EXPECT_EQ(le32(strf->data, 4), 22050u);
    EXPECT_EQ(le32(strf->data, 8), 44100u);
    EXPECT_EQ(qFromLittleEndian<quint16>(strf->data.constData() + 12), 2) << "block";
    EXPECT_EQ(qFromLittleEndian<quint16>(strf->data.constData() + 14), 16) << "bits";

    const Chunk *movi = find(top[0].children, "LIST", "movi");
    ASSERT_NE(movi, nullptr);
    QList<QByteArray> ids;
    for (const Chunk &c : movi->children)
        ids << c.id;
    EXPECT_EQ(ids, (QList<QByteArray>{"00dc", "01wb", "00dc", "01wb"}));
    EXPECT_EQ(movi->children[1].data, pieces[0]);
    EXPECT_EQ(movi->children[3].data, pieces[1]);
    const Chunk *idx1 = find(top[0].children, "idx1");
    ASSERT_NE(idx1, nullptr);
    ASSERT_EQ(idx1->data.size(), 4 * 16);
    const qint64 moviType = movi->at + 8;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(idx1->data.mid(i * 16, 4), ids[i]);
        EXPECT_EQ(moviType + le32(idx1->data, i * 16 + 8), movi->children[size_t(i)].at);
    }

    // Without sound the stream has no room for it.
    AviWriter silent;
    ASSERT_TRUE(silent.open(qeltest::tempDir() + "/vid00003.avi", QSize(320, 240), 10));
    EXPECT_FALSE(silent.addAudio(pieces[0]));
    EXPECT_TRUE(silent.close());
}
