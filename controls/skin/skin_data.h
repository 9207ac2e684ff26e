#pragma once
// TkivSkinData: the skin pack, one file holding every picture and colour setting the skinned
// controls draw with. Layout (little-endian): a compress flag byte, the main colour (4 bytes),
// then entries of name length (int32), ANSI name ("\images\x.png"), data length (int64) and
// data (packed as PackStream does when the flag is set). Opening walks the entries into an
// index keyed by the ASCII-lower-cased name; of two equal names the first is found.
//
// The pack is outside input: lengths are checked against the file, a negative or oversized
// length ends the walk, and an entry whose data runs past the end of the file is indexed but
// reads as False. The free functions below find a picture by its bare name in the pack, in
// the "images" folder beside the program, or in the built-in resources (":/images/<name>").

#include "platform/vcl/color.h"
#include "platform/vcl/memory_stream.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QFile;
class QPainter;
class TImageList;

// One indexed entry: offsets of its name-length field and of its data, the whole entry's
// size (12 + name + data) and the stored data length.
struct THashFile {
    QByteArray FileNameKey; // the name as stored (ANSI)
    qint64 DataPos = 0;
    qint64 DataLen = 0;
    qint64 FilePos = 0;
    qint64 FileLen = 0;
    bool Truncated = false; // the data runs past the end of the file
};

class TkivSkinData : public QObject
{
    Q_OBJECT
public:
    explicit TkivSkinData(QObject *parent = nullptr);
    ~TkivSkinData() override;

    QString SkinDataFile() const { return m_skinDataFile; }
    // Opens the pack: in memory (LoadFile) or keeping the file open. A missing or unreadable
    // file leaves an empty index; CompressFileData and MainColor then keep their values.
    void setSkinDataFile(const QString &fileName);
    bool CompressFileData() const { return m_compress; }
    void setCompressFileData(bool on) { m_compress = on; }
    TColor MainColor() const { return m_mainColor; }
    void setMainColor(TColor c) { m_mainColor = c; }
    TColor FaceColor() const { return m_faceColor; }
    void setFaceColor(TColor c) { m_faceColor = c; }
    // Takes effect at the next opening.
    bool LoadFile() const { return m_loadFile; }
    void setLoadFile(bool on) { m_loadFile = on; }
    bool FirstSkin() const { return m_firstSkin; }
    void setFirstSkin(bool on) { m_firstSkin = on; }
    int FileCount() const { return static_cast<int>(m_entries.size()); }
    // The index in file order (for tools that list a pack).
    const std::vector<THashFile> &Entries() const { return m_entries; }

    // Names get a leading "\" when they lack one and are compared without ASCII case.
    bool QelFileExists(const QString &fileName) const;
    // The entry's unpacked bytes, positioned at 0. False (stream emptied) when the name is not
    // indexed, the entry is cut short or its packed data does not unpack.
    bool GetFileStream(const QString &fileName, TMemoryStream &stream);
    // Decodes the entry (full name with its leading "\") by the stored name's extension:
    // ".png", ".bmp", ".jpg", ".gif". Anything else, or a failure, leaves bmp and answers False.
    bool LoadImage(QImage &bmp, const QString &fileName);
    // "\images\" + picName with ".png", ".bmp", ".jpg", ".gif", the first that loads.
    bool LoadDefaultBmp(QImage &bmp, const QString &picName);
    // The picture "\images\" + name with the first picture extension the pack holds,
    // decoded once for as long as the pack stays as it is; null when the first one held does
    // not decode or none is held.
    QImage PackPicture(const QString &name);
    bool LoadBmpFile(QImage &bmp, const QString &fileName);
    bool LoadPngFile(QImage &png, const QString &fileName);
    // Fills the list from a strip of tiles stacked vertically (each as high as the list's
    // pictures); answers the list's count.
    int LoadImageList(const QString &fileName, TImageList &imageList, TColor maskColor);

    // Maintenance (a skin-building tool's operations).
    // Writes a pack of every file under rootPath (hidden ones included), names relative to it.
    bool MakeSkinData(const QString &rootPath, const QString &skinName);
    // Writes every entry of skinName under rootPath, then reopens the current pack. Names
    // that would leave rootPath (absolute, "..", drive letters) are skipped and answer False.
    bool UnMakeSkinData(const QString &rootPath, const QString &skinName);
    // Edit a pack held in memory; SaveSkinFile writes it back to SkinDataFile.
    bool AddFile(const QString &fileName, const QString &localFileName, bool override);
    bool DeleteFile(const QString &fileName);
    bool SaveSkinFile();

    // The pack's folders and files as nodes of a TkivTreeView under a top node "\"
    // (folders picture 0, files picture 1), the folder of the last entry expanded. Nothing
    // happens, and the answer is False, when Sender is no tree view.
    bool InitFileTree(QObject *Sender);

private:
    void clearIndex();
    // Reads n bytes at pos into dst, answering how many were read.
    using ReadAt = std::function<qint64(qint64 pos, char *dst, qint64 n)>;
    void walk(const ReadAt &readAt, qint64 size);
    void addIndex(THashFile entry);
    void rebuildKeys();
    int find(const QString &fileName, bool normalise) const;
    bool readEntry(int index, QByteArray &out);

    QString m_skinDataFile;
    bool m_compress = true;
    TColor m_mainColor = clBtnFace;
    TColor m_faceColor = clWhite;
    bool m_loadFile = true;
    bool m_firstSkin = true;
    QByteArray m_fileData;         // the whole pack in memory mode
    std::unique_ptr<QFile> m_file; // the open pack in file mode
    qint64 m_fileLength = 0;
    std::vector<THashFile> m_entries;
    QHash<QByteArray, int> m_keys; // lower-cased name -> first entry
    QHash<QString, QImage> m_pictures; // PackPicture's answers by lower-cased name
};

// Controls reload their pictures when given a pack: only a different one is handed over.
template <class T> void GiveSkin(T *control, TkivSkinData *skin)
{
    if (control->QelSkinData() != skin)
        control->setQelSkinData(skin);
}

// The skin's picture lookups. skinData may be null (the pack steps are skipped); programDir
// empty means the running program's folder. With FirstSkin on the pack is searched first,
// else after the program's "images" folder; the built-in resources come last.
bool LoadSkinBitmap(QImage &bmp, TkivSkinData *skinData, const QString &name,
                    const QString &programDir = QString());
// Draws in the placement modes 0 fit, 1 stretch, 2 centre, 3 left, 4 right, 5 tile, 6 cover
// with a transparent colour (clNone for none). False when no picture was found.
bool DrawSkinPicture(TkivSkinData *skinData, const QString &name, QPainter &canvas,
                     const QRect &rect, TColor transparentColor, int mode,
                     const QString &programDir = QString());
bool LoadSkinImageList(const QString &name, TImageList &imageList, TkivSkinData *skinData,
                       TColor maskColor, const QString &programDir = QString());
