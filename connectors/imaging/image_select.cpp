#include "connectors/imaging/image_select.h"

#include "core/ui/canvas_draw.h"
#include "core/ui/picture_draw.h"
#include "platform/vcl/string_list.h"

#include <QAbstractItemDelegate>
#include <QDir>
#include <QDirIterator>
#include <QEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace
{
const QString PlaceholderText = QStringLiteral("图片不存在");

bool isPictureSuffix(const QString &suffix)
{
    static const QStringList kinds = {QStringLiteral("bmp"), QStringLiteral("jpg"),
                                      QStringLiteral("gif"), QStringLiteral("png")};
    return kinds.contains(suffix, Qt::CaseInsensitive);
}

QString fileKey(const QString &fileName)
{
    return fileName.toCaseFolded();
}

// Items are drawn by the list itself; every cell is one icon spacing.
class ImageSelectDelegate : public QAbstractItemDelegate
{
public:
    explicit ImageSelectDelegate(TkivImageSelect *list) : QAbstractItemDelegate(list), m_list(list)
    {
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        if (QListWidgetItem *item = m_list->item(index.row()))
            m_list->drawItem(*painter, option.rect, item,
                             option.state.testFlag(QStyle::State_Selected));
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return m_list->gridSize();
    }

private:
    TkivImageSelect *m_list;
};
} // namespace

TkivImageSelect::TkivImageSelect(QWidget *parent) : QListWidget(parent)
{
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setItemDelegate(new ImageSelectDelegate(this));
    connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) {
                m_byFileValid = false;
                for (int row = first; row <= last; ++row) {
                    const int index = item(row)->data(ImageIndexRole).toInt();
                    if (index > 0 && index < ImageCount())
                        m_owners[size_t(index)] = nullptr;
                }
            });
    ClearImageList();
}

TkivImageSelect::~TkivImageSelect() = default;

void TkivImageSelect::setQelImageWidth(int w)
{
    FImageWidth = std::max(1, w);
    ClearImageList();
}

void TkivImageSelect::setQelImageHeight(int h)
{
    FImageHeight = std::max(1, h);
    ClearImageList();
}

void TkivImageSelect::setQelShowCaption(bool on)
{
    FShowCaption = on;
    ClearImageList();
}

void TkivImageSelect::setQelShowCheckBox(bool on)
{
    FShowCheckBox = on;
    viewport()->update();
}

void TkivImageSelect::setQelCheckFileExists(bool on)
{
    FCheckFileExists = on;
    ClearImageList();
}

QColor TkivImageSelect::controlColor() const
{
    return palette().color(QPalette::Base);
}

void TkivImageSelect::ClearImageList()
{
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    clear();
    m_images.clear();
    m_owners.clear();
    m_heldOrder.clear();
    m_byFile.clear();
    m_byFileValid = true;
    m_built = 0;
    setGridSize(QSize(FImageWidth + CheckWidth, FImageHeight + 20));

    QImage placeholder(FImageWidth, FImageHeight, QImage::Format_RGB32);
    placeholder.fill(controlColor());
    QPainter p(&placeholder);
    QFont f = font();
    f.setPointSize(10);
    p.setFont(f);
    p.setPen(Qt::blue);
    p.drawText(placeholder.rect(), Qt::AlignCenter | Qt::TextSingleLine, PlaceholderText);
    p.end();
    m_images.push_back(placeholder);
    m_owners.push_back(nullptr);
    setUpdatesEnabled(updates);
}

QImage TkivImageSelect::Image(int index) const
{
    return index >= 0 && index < ImageCount() ? m_images[size_t(index)] : QImage();
}

QListWidgetItem *TkivImageSelect::findListed(const QString &fileName) const
{
    // A handler may map names, so only a scan compares what it answers.
    if (OnQelShowImageFile)
        return IndexOfFileName(fileName, 0);
    if (!m_byFileValid) {
        m_byFile.clear();
        for (int i = count() - 1; i >= 0; --i)
            m_byFile.insert(fileKey(item(i)->data(FileRole).toString()), item(i));
        m_byFileValid = true;
    }
    return m_byFile.value(fileKey(fileName), nullptr);
}

QListWidgetItem *TkivImageSelect::AddImageFile(const QString &AName, const QString &AFileName)
{
    return addFile(AName, AFileName, false, false);
}

QListWidgetItem *TkivImageSelect::addFile(const QString &name, const QString &file, bool checked,
                                          bool listed)
{
    if (FCheckFileExists && !listed && !QFileInfo::exists(file))
        return nullptr;
    if (!FRedoLoad && !file.isEmpty()) {
        if (QListWidgetItem *known = findListed(file)) {
            known->setText(name);
            known->setData(StaleRole, true);
            return known;
        }
    }
    // Complete before it joins the list: each later change would be a change signal.
    auto *item = new QListWidgetItem(name);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setData(FileRole, file);
    item->setData(ImageIndexRole, -1);
    item->setData(CheckedRole, checked);
    addItem(item);
    if (m_byFileValid && !m_byFile.contains(fileKey(file)))
        m_byFile.insert(fileKey(file), item);
    return item;
}

int TkivImageSelect::AddImageEntries(const QList<QPair<QString, QString>> &entries,
                                     bool AChecked)
{
    return addEntries(entries, AChecked, false);
}

int TkivImageSelect::addEntries(const QList<QPair<QString, QString>> &entries, bool checked,
                                bool listed)
{
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    int n = 0;
    for (const auto &[name, file] : entries) {
        if (name.isEmpty() || file.isEmpty())
            continue;
        ++n;
        if (QListWidgetItem *item = addFile(name, file, checked, listed))
            setChecked(item, checked);
    }
    setUpdatesEnabled(updates);
    return n;
}

int TkivImageSelect::AddImageList(const TStringList &list, bool AChecked)
{
    QList<QPair<QString, QString>> entries;
    entries.reserve(list.Count());
    for (int i = 0; i < list.Count(); ++i)
        entries.append({list.Names(i), list.ValueFromIndex(i)});
    return AddImageEntries(entries, AChecked);
}

int TkivImageSelect::LoadImagePath(const QString &APath, bool isSubDir)
{
    if (APath.isEmpty())
        return 0;
    QList<QPair<QString, QString>> entries;
    QDirIterator it(APath, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    isSubDir ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (isPictureSuffix(info.suffix()))
            entries.append({info.completeBaseName(), QDir::cleanPath(info.absoluteFilePath())});
    }
    // Just listed: no need to ask whether they exist.
    return addEntries(entries, true, true);
}

QListWidgetItem *TkivImageSelect::IndexOfFileName(const QString &AFileName, int Aindex) const
{
    if (AFileName.isEmpty() || Aindex < 0)
        return nullptr;
    for (int i = Aindex; i < count(); ++i)
        if (GetImageName(item(i)).compare(AFileName, Qt::CaseInsensitive) == 0)
            return item(i);
    return nullptr;
}

QString TkivImageSelect::GetImageName(QListWidgetItem *item) const
{
    if (!item)
        return QString();
    QString name = item->data(FileRole).toString();
    if (OnQelShowImageFile)
        OnQelShowImageFile(const_cast<TkivImageSelect *>(this), item, name);
    return name;
}

bool TkivImageSelect::Checked(const QListWidgetItem *item) const
{
    return item && item->data(CheckedRole).toBool();
}

void TkivImageSelect::setChecked(QListWidgetItem *item, bool on)
{
    if (item && Checked(item) != on)
        item->setData(CheckedRole, on);
}

void TkivImageSelect::SelectAll()
{
    for (int i = 0; i < count(); ++i)
        setChecked(item(i), true);
}

void TkivImageSelect::UnSelectAll()
{
    for (int i = 0; i < count(); ++i)
        setChecked(item(i), false);
}

void TkivImageSelect::InvertSelect()
{
    for (int i = 0; i < count(); ++i)
        setChecked(item(i), !Checked(item(i)));
}

void TkivImageSelect::SelectName(const QString &AName)
{
    for (int i = 0; i < count(); ++i)
        setChecked(item(i), item(i)->text().compare(AName, Qt::CaseInsensitive) == 0);
}

QStringList TkivImageSelect::CheckedFiles() const
{
    QStringList files;
    for (int i = 0; i < count(); ++i)
        if (Checked(item(i)))
            files << GetImageName(item(i));
    return files;
}

QRect TkivImageSelect::CheckBoxRect(const QListWidgetItem *item) const
{
    const QRect cell = visualItemRect(item);
    return QRect(cell.topLeft(), QSize(CheckWidth, CheckHeight));
}

QRect TkivImageSelect::ThumbnailRect(const QListWidgetItem *item) const
{
    const QRect cell = visualItemRect(item);
    return QRect(cell.left() + CheckWidth, cell.top(), FImageWidth, FImageHeight);
}

QImage TkivImageSelect::ReadScaled(const QString &fileName, int w, int h)
{
    QImageReader reader(fileName);
    const QSize full = reader.size();
    // JPEG decodes at a fraction of its size; the other formats decode every pixel first.
    const qint64 bound = reader.format() == "jpeg" ? MaxScaledPixels : MaxSourcePixels;
    if (full.isValid() && qint64(full.width()) * full.height() > bound)
        return QImage();
    if (full.isValid() && !full.isEmpty()) {
        const QSize fit = full.scaled(w, h, Qt::KeepAspectRatio);
        reader.setScaledSize(QSize(std::max(1, fit.width()), std::max(1, fit.height())));
    }
    return reader.read();
}

QImage TkivImageSelect::drawThumbnail(const QString &file) const
{
    const QFileInfo info(file);
    if (file.isEmpty() || !info.exists())
        return m_images.front();
    QImage bitmap(FImageWidth, FImageHeight, QImage::Format_RGB32);
    bitmap.fill(controlColor());
    // Only regular files are read: a pipe or a device would never end.
    if (!info.isFile())
        return bitmap;
    QPainter p(&bitmap);
    if (info.suffix().compare(QStringLiteral("dcm"), Qt::CaseInsensitive) == 0) {
        DrawPictureFile(file, p, bitmap.rect(), 0, clWhite);
    } else {
        const QImage picture = ReadScaled(file, FImageWidth, FImageHeight);
        // White is the see-through colour; on a white list there is nothing to key out.
        if (!picture.isNull() && controlColor() == QColor(Qt::white))
            p.drawImage(PictureTarget(picture.width(), picture.height(), bitmap.rect(), 0),
                        picture);
        else if (!picture.isNull())
            DrawDecodedPicture(picture, p, bitmap.rect(), 0, clWhite, false);
    }
    return bitmap;
}

void TkivImageSelect::LoadThumbnail(QListWidgetItem *item)
{
    const QImage bitmap = drawThumbnail(GetImageName(item));
    int index = item->data(ImageIndexRole).toInt();
    if (index < 1 || index >= ImageCount()) {
        m_images.push_back(bitmap);
        m_owners.push_back(item);
        index = ImageCount() - 1;
    } else {
        // Built again: it moves to the young end of the held ones.
        const auto held = std::find(m_heldOrder.begin(), m_heldOrder.end(), index);
        if (held != m_heldOrder.end())
            m_heldOrder.erase(held);
        m_images[size_t(index)] = bitmap;
        m_owners[size_t(index)] = item;
    }
    ++m_built;
    // Set quietly: the item is being drawn right now.
    const QSignalBlocker quiet(model());
    item->setData(ImageIndexRole, index);
    item->setData(StaleRole, false);
    m_heldOrder.push_back(index);
    while (int(m_heldOrder.size()) > m_maxThumbnails) {
        const int oldest = m_heldOrder.front();
        m_heldOrder.pop_front();
        m_images[size_t(oldest)] = QImage();
        if (QListWidgetItem *owner = m_owners[size_t(oldest)])
            owner->setData(StaleRole, true);
    }
}

void TkivImageSelect::CheckImage(QListWidgetItem *item)
{
    if (!item)
        return;
    const int index = item->data(ImageIndexRole).toInt();
    if (index < 1 || index >= ImageCount() || item->data(StaleRole).toBool())
        LoadThumbnail(item);
}

void TkivImageSelect::drawItem(QPainter &painter, const QRect &cell, QListWidgetItem *item,
                               bool selected)
{
    CheckImage(item);
    const QRect icon(cell.left() + CheckWidth, cell.top(), FImageWidth, FImageHeight);
    painter.drawImage(icon.topLeft(), m_images[size_t(item->data(ImageIndexRole).toInt())]);
    if (FShowCheckBox)
        DrawCheckBoxState(painter, QRect(cell.topLeft(), QSize(CheckWidth, CheckHeight)),
                          Checked(item) ? 1 : 0, true, false);
    if (FShowCaption) {
        const QRect label(icon.left(), icon.bottom() + 1, icon.width(),
                          cell.bottom() - icon.bottom());
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(label, Qt::AlignCenter | Qt::TextSingleLine,
                         painter.fontMetrics().elidedText(item->text(), Qt::ElideRight,
                                                          label.width()));
    }
    painter.setPen(selected ? palette().color(QPalette::Highlight) : QColor(0xC0, 0xC0, 0xC0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(icon.adjusted(0, 0, -1, -1));
}

bool TkivImageSelect::event(QEvent *e)
{
    if (e->type() == QEvent::ParentChange)
        ClearImageList();
    return QListWidget::event(e);
}

void TkivImageSelect::mouseReleaseEvent(QMouseEvent *e)
{
    QListWidget::mouseReleaseEvent(e);
    if (!FShowCheckBox || e->button() != Qt::LeftButton)
        return;
    const QPoint pos = e->position().toPoint();
    QListWidgetItem *item = itemAt(pos);
    if (item && CheckBoxRect(item).contains(pos))
        setChecked(item, !Checked(item));
}
