#pragma once
// TkivImageSelect: the thumbnail list of the picture sources. An icon-mode list whose items
// are picture files: a caption, a thumbnail drawn when the item is first painted, and an
// optional check box; the checked items are what a picture request answers.
//
// Cell of an item (QelImageWidth + 20 by QelImageHeight + 20, the icon spacing): the check
// box area 20 x 15 at its top left, the thumbnail right of it (left edge moved by 20), the
// caption on one line below the thumbnail. Image 0 of the list's pictures is the placeholder
// "图片不存在" that a vanished file shows; a file that cannot be decoded leaves its thumbnail
// in the list's colour. Pictures are read at thumbnail size (QImageReader's scaled read under
// Qt's allocation limit), so a huge or broken file costs one small picture.
//
// At most MaxThumbnails thumbnails are kept: beyond them the one built longest ago is let go
// and built again when its item is drawn again, so a long list scrolled through stays small.
//
// Setting the picture size, QelShowCaption or QelCheckFileExists, and giving the list a
// parent, empty it. Main thread only.

#include <QImage>
#include <QListWidget>
#include <QPair>
#include <algorithm>
#include <deque>
#include <QString>
#include <QHash>
#include <functional>
#include <vector>

class TStringList;

class TkivImageSelect : public QListWidget
{
    Q_OBJECT
public:
    // Item data: the file (the item's first sub-item), the thumbnail's picture index (-1
    // until built), whether the thumbnail must be built again, and the check.
    static constexpr int FileRole = Qt::UserRole + 1;
    static constexpr int ImageIndexRole = Qt::UserRole + 2;
    static constexpr int StaleRole = Qt::UserRole + 3;
    static constexpr int CheckedRole = Qt::UserRole + 4;
    static constexpr int CheckWidth = 20;
    static constexpr int CheckHeight = 15;

    // May replace the file name an item stands for.
    using TOnShowImageFile =
        std::function<void(TkivImageSelect *sender, QListWidgetItem *item, QString &fileName)>;

    explicit TkivImageSelect(QWidget *parent = nullptr);
    ~TkivImageSelect() override;

    int QelImageWidth() const { return FImageWidth; }
    void setQelImageWidth(int w);
    int QelImageHeight() const { return FImageHeight; }
    void setQelImageHeight(int h);
    // False: adding a file already listed updates its item instead of adding another.
    bool QelRedoLoad() const { return FRedoLoad; }
    void setQelRedoLoad(bool on) { FRedoLoad = on; }
    bool QelShowCaption() const { return FShowCaption; }
    void setQelShowCaption(bool on);
    bool QelShowCheckBox() const { return FShowCheckBox; }
    void setQelShowCheckBox(bool on);
    bool QelCheckFileExists() const { return FCheckFileExists; }
    void setQelCheckFileExists(bool on);
    TOnShowImageFile OnQelShowImageFile;

    // Empties items and pictures, sets the icon spacing and draws the placeholder (image 0).
    void ClearImageList();
    // Null when the file must exist and does not. A listed file (QelRedoLoad off) keeps its
    // item and check, takes the new caption and loses its thumbnail; a new item is unchecked.
    QListWidgetItem *AddImageFile(const QString &AName, const QString &AFileName);
    // Every name=file line with both parts; found items get the check AChecked. Answers the
    // number of lines with both parts (missing files included).
    int AddImageList(const TStringList &list, bool AChecked);
    // The same over (name, file) pairs, for names that hold "=".
    int AddImageEntries(const QList<QPair<QString, QString>> &entries, bool AChecked);
    // The .bmp, .jpg, .gif and .png files of the folder (all levels below with isSubDir), in
    // the order the file system gives them, each named by its name without extension, added
    // checked. The list is not emptied first. Answers as AddImageList.
    int LoadImagePath(const QString &APath, bool isSubDir);

    // The first item from Aindex on whose file (GetImageName) is AFileName, case ignored.
    QListWidgetItem *IndexOfFileName(const QString &AFileName, int Aindex) const;
    // The item's file, through OnQelShowImageFile when set.
    QString GetImageName(QListWidgetItem *item) const;
    // Builds the item's thumbnail when it has none.
    void CheckImage(QListWidgetItem *item);

    bool Checked(const QListWidgetItem *item) const;
    void setChecked(QListWidgetItem *item, bool on);
    void SelectAll();
    void UnSelectAll();
    void InvertSelect();
    // Checks exactly the items captioned AName (case ignored).
    void SelectName(const QString &AName);
    // The files of the checked items, in list order.
    QStringList CheckedFiles() const;

    // Where the parts of an item lie, in viewport coordinates.
    QRect CheckBoxRect(const QListWidgetItem *item) const;
    QRect ThumbnailRect(const QListWidgetItem *item) const;
    // The list's pictures (0: the placeholder) and how many thumbnails were built.
    int ImageCount() const { return int(m_images.size()); }
    QImage Image(int index) const;
    int ThumbnailsBuilt() const { return m_built; }
    // Thumbnails held now, and how many may be (default 1024: 64 MB at 128 x 128).
    int ThumbnailsHeld() const { return int(m_heldOrder.size()); }
    int MaxThumbnails() const { return m_maxThumbnails; }
    void setMaxThumbnails(int n) { m_maxThumbnails = std::max(1, n); }

    // The picture file read to fit w x h keeping its aspect ratio; null when it cannot be read
    // or its header claims more pixels than its format decodes quickly: MaxScaledPixels for
    // JPEG, which decodes at the smaller size, MaxSourcePixels for the others, which decode
    // every pixel. A small file can claim a picture whose decoding takes seconds:
    // such a file is not drawn, as a damaged one is not.
    // Budget: a picture at the bounds decodes in about half a second on the development
    // machine, within Qt's image allocation limit (128 MB).
    static constexpr qint64 MaxSourcePixels = 16ll * 1000 * 1000;
    static constexpr qint64 MaxScaledPixels = 100ll * 1000 * 1000;
    static QImage ReadScaled(const QString &fileName, int w, int h);

    // Drawing of one item (the list's delegate calls it).
    void drawItem(QPainter &painter, const QRect &cell, QListWidgetItem *item, bool selected);

protected:
    bool event(QEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    // listed: the file was just found in its folder.
    QListWidgetItem *addFile(const QString &name, const QString &file, bool checked, bool listed);
    int addEntries(const QList<QPair<QString, QString>> &entries, bool checked, bool listed);
    void LoadThumbnail(QListWidgetItem *item);
    QImage drawThumbnail(const QString &file) const;
    QColor controlColor() const;
    QListWidgetItem *findListed(const QString &fileName) const;

    int FImageWidth = 128;
    int FImageHeight = 128;
    bool FRedoLoad = false;
    bool FShowCaption = true;
    bool FShowCheckBox = false;
    bool FCheckFileExists = true;
    std::vector<QImage> m_images;
    std::vector<QListWidgetItem *> m_owners; // the item of each picture (0: none)
    std::deque<int> m_heldOrder;             // held thumbnails, oldest first
    int m_maxThumbnails = 1024;
    int m_built = 0;
    // Lower-cased file -> its first item, for adding without a scan; rebuilt after items
    // were taken out by others.
    mutable QHash<QString, QListWidgetItem *> m_byFile;
    mutable bool m_byFileValid = true;
};
