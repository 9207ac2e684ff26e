#pragma once
// AviWriter: recordings as AVI files of MJPEG frames (RIFF "AVI ": a header list with one
// video stream "MJPG", the frames as "00dc" chunks in the "movi" list, and the "idx1" index
// whose offsets count from the "movi" type code). Every player that reads AVI reads them.
// A recording with sound has a second stream "auds" of 16-bit PCM (WAVE_FORMAT_PCM), its
// pieces "01wb" chunks between the frames, in the order they were added.
//
// A RIFF file of this kind cannot pass 2 GiB (its sizes and index offsets are 32-bit and
// many readers take them as signed): a frame that would take the file, with its index, past
// maxFileBytes is refused and nothing of it is written; the caller ends the recording with
// close(), which leaves a complete file of the frames before it. Main thread or one owner.

#include "connectors/imaging/capture/audio_source.h"

#include <QByteArray>
#include <QFile>
#include <QSize>
#include <QString>
#include <vector>

class AviWriter
{
public:
    static constexpr qint64 DefaultMaxFileBytes = 0x7FFFFFFF;

    AviWriter();
    ~AviWriter(); // closes an open file

    // A new file (replacing one of that name) for frames of that size and rate, and with
    // sound of that format when audio is given.
    bool open(const QString &path, const QSize &size, int frameRate,
              const TAudioFormat *audio = nullptr);
    // One frame: a complete JPEG. False when no file is open, the frame is empty, the write
    // failed, or the file would pass maxFileBytes (limitReached() then says so).
    bool addFrame(const QByteArray &jpeg);
    // A piece of sound in the stream's format (whole sample frames; an empty piece adds
    // nothing and is fine). False as addFrame, and when the file has no sound stream.
    bool addAudio(const QByteArray &pcm);
    bool hasAudio() const { return m_hasAudio; }
    qint64 audioBytes() const { return m_audioBytes; }
    // Writes the index and the final sizes; true when the file is complete.
    bool close();

    bool isOpen() const { return m_file.isOpen(); }
    QString fileName() const { return m_file.fileName(); }
    QSize frameSize() const { return m_size; }
    int frames() const { return int(m_index.size()); }
    qint64 fileBytes() const { return m_end; }
    bool limitReached() const { return m_limitReached; }
    QString lastError() const { return m_lastError; }
    qint64 maxFileBytes() const { return m_maxFileBytes; }
    void setMaxFileBytes(qint64 bytes) { m_maxFileBytes = bytes; }

private:
    struct IndexEntry {
        bool audio;
        quint32 offset;
        quint32 size;
    };
    bool addChunk(const char (&id)[5], const QByteArray &data, bool audio);
    bool writeAt(qint64 pos, quint32 value);
    bool fail(const QString &why);

    QFile m_file;
    QSize m_size;
    int m_frameRate = 25;
    qint64 m_end = 0;
    quint32 m_largestFrame = 0;
    quint32 m_largestAudio = 0;
    bool m_hasAudio = false;
    TAudioFormat m_audio;
    qint64 m_audioBytes = 0;
    qint64 m_moviSizeAt = 0, m_moviTypeAt = 0, m_audioStrhAt = 0;
    std::vector<IndexEntry> m_index;
    qint64 m_maxFileBytes = DefaultMaxFileBytes;
    bool m_limitReached = false;
    QString m_lastError;
};
