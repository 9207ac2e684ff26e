/*
 * Implements the controls embedded in documents on one panel base. The base asks its holder
 * through OnQelRVPaint whether a paint is for print, and draws a focus frame while marked active.
 * The check box flips on Space or a left click and reports through OnQelRVClick. The formula
 * element draws its TFormulaData and can resize itself to the size the drawing asks for. The
 * picture control reads files only through ConfinedPath inside its folder and keeps its pixels as
 * RGB888. It folds repaints into BeginUpdate/EndUpdate blocks and stores edited or user-chosen
 * pictures as new files before calling OnQelPictureChanged.
 */
#include "modules/startup/documents/widgets/rv_controls.h"

#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "controls/skin/skinned_controls.h"
#include "core/ui/picture_draw.h"
#include "modules/startup/documents/doc_styles.h"
#include "modules/startup/documents/widgets/image_edit.h"
#include "modules/startup/documents/widgets/picture_dialogs.h"
#include "platform/vcl/safe_path.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

TkivRVPanel::TkivRVPanel(QWidget *parent) : QWidget(parent)
{
    // Each subclass fills its own background in paintEvent, so Qt's automatic fill would only be
    // drawn over.
    setAutoFillBackground(false);
}

void TkivRVPanel::setQelActived(bool on)
{
    m_actived = on;
    update();
}

bool TkivRVPanel::askPrinting(const QRect &r)
{
    // Starts false, so a control with no handler always paints as for screen; the handler may set
    // it through the reference.
    bool printing = false;
    if (OnQelRVPaint)
        OnQelRVPaint(this, r, printing);
    return printing;
}

void TkivRVPanel::drawActiveFrame(QPainter &p)
{
    if (!m_actived)
        return;
    QStyleOptionFocusRect o;
    o.initFrom(this);
    o.rect = rect();
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &p, this);
}

void TkivRVPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A zero or negative size becomes 80x40 so the control cannot vanish from the document; the
    // resize raises a second resize event, which then passes this check.
    if (width() <= 0 || height() <= 0)
        resize(80, 40);
    update();
}

// --- check box and radio button ----------------------------------------------------------

TkivRVCheckBox::TkivRVCheckBox(QWidget *parent) : TkivRVPanel(parent)
{
    resize(14, 14);
}

void TkivRVCheckBox::setQelRadioButton(bool on)
{
    m_radio = on;
    update();
}

void TkivRVCheckBox::flip()
{
    m_checked = !m_checked;
    update();
    if (OnQelRVClick)
        OnQelRVClick(this);
}

void TkivRVCheckBox::DoKeyDown(int &key, Qt::KeyboardModifiers shift)
{
    // The keypad flag is masked out so a keypad Space still counts; Shift, Ctrl or Alt block the
    // flip. Setting key to 0 tells the caller the key was used.
    if (isEnabled() && (shift & ~Qt::KeypadModifier) == Qt::NoModifier && key == Qt::Key_Space) {
        key = 0;
        flip();
    }
}

void TkivRVCheckBox::DoKeyPress(QChar &key)
{
    if (isEnabled() && key == QLatin1Char(' ')) {
        // A null QChar marks the character as consumed for the caller.
        key = QChar();
        flip();
    }
}

void TkivRVCheckBox::mousePressEvent(QMouseEvent *event)
{
    TkivRVPanel::mousePressEvent(event);
    if (isEnabled() && event->button() == Qt::LeftButton) {
        // Accepting keeps the click from reaching the parent after the state flipped.
        event->accept();
        flip();
    }
}

void TkivRVCheckBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QelColor(m_back));
    // The background covers the whole widget while the indicator sits 1 pixel inside it.
    const QRect r = rect().adjusted(1, 1, -1, -1);
    const bool printing = askPrinting(r);
    QStyleOptionButton o;
    o.initFrom(this);
    o.rect = r;
    // The flags initFrom copied from the widget are cleared so only m_checked decides On or Off,
    // and no focus hint is drawn; the active frame is drawn separately.
    o.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_HasFocus);
    o.state |= m_checked ? QStyle::State_On : QStyle::State_Off;
    if (printing)
        o.state &= ~QStyle::State_Raised;
    style()->drawPrimitive(m_radio ? QStyle::PE_IndicatorRadioButton
                                   : QStyle::PE_IndicatorCheckBox,
                           &o, &p, this);
    drawActiveFrame(p);
}

// --- formula element -----------------------------------------------------------------------

TkivRVFomula::TkivRVFomula(QWidget *parent) : TkivRVPanel(parent)
{
    // The base font that applyFont later hands to the formula data to adjust.
    setFont(FormulaBaseFont());
    resize(80, 40);
}

void TkivRVFomula::setAutoSize(bool on)
{
    m_autoSize = on;
    update();
}

void TkivRVFomula::SetData(const QString &str, QChar splitChar)
{
    m_data.setText(str, splitChar);
    applyFont();
}

void TkivRVFomula::SetData(const QStringList &lines)
{
    m_data.setLines(lines);
    applyFont();
}

void TkivRVFomula::applyFont()
{
    QFont f = font();
    // The data may change the font it is given; the result becomes the widget font, so the layout
    // and autosize use it.
    m_data.applyFont(f, m_color);
    setFont(f);
    update();
}

QStringList TkivRVFomula::GetDrawRVFomulaList() const
{
    QStringList list;
    for (const TFormulaLayout &l : FormulaLayouts())
        list << l.style + QLatin1Char('=') + l.description();
    return list;
}

bool TkivRVFomula::hasDrawer(const QString &style) const
{
    return FindFormulaLayout(style) != nullptr;
}

void TkivRVFomula::paintEvent(QPaintEvent *)
{
    // Blocks a nested paint started while this one runs, as the resize below can cause.
    if (m_painting)
        return;
    m_painting = true;
    QPainter p(this);
    const QRect area = rect();
    const bool printing = askPrinting(area);
    p.fillRect(area, palette().window());
    QSize want;
    DrawFormulaElement(p, area, m_data, font(), m_color, printing, &want);
    if (!printing)
        drawActiveFrame(p);
    // The painter is closed before the widget size changes.
    p.end();
    // The size is only changed when the drawing asked for a different valid size, so the resize
    // and repaint cycle stops. E.g. a want of 120x30 on an 80x40 control resizes once; the next
    // paint asks for 120x30 again and leaves it.
    if (m_autoSize && want.isValid() && want != size())
        resize(want);
    m_painting = false;
}

// --- picture -----------------------------------------------------------------------------

TkivRVImage::TkivRVImage(QWidget *parent) : TkivRVPanel(parent)
{
    resize(80, 40);
}

TkivRVImage::~TkivRVImage() = default;

QMenu *TkivRVImage::popupMenu()
{
    // Made when first wanted: a document may hold many pictures, few of them ever clicked.
    if (!m_menu) {
        // Parented to the control, so the menu is deleted with it.
        m_menu = new QMenu(this);
        m_menu->addAction(QStringLiteral("图片设置"), this, [this] { ShowImageConfig(); });
        m_menu->addAction(QStringLiteral("编辑图片"), this, [this] { ShowImageEdit(); });
        m_menu->addSeparator();
        m_menu->addAction(QStringLiteral("清除图片"), this, [this] {
            // An empty name empties the bitmap and marks it unloaded before the holder is told.
            setQelImageFile(QString());
            notifyPicture();
        });
    }
    return m_menu;
}

void TkivRVImage::changed()
{
    // Inside an update block the repaint is left to the closing EndUpdate.
    if (m_updates == 0)
        update();
}

void TkivRVImage::EndUpdate()
{
    // The check keeps the counter from going below 0. Only the outermost block repaints: after two
    // BeginUpdate calls, the first EndUpdate goes 2→1, and the second goes 1→0 and repaints.
    if (m_updates > 0 && --m_updates == 0)
        update();
}

void TkivRVImage::takePictureSize()
{
    // Only a loaded picture with autosize on decides the size; otherwise the control keeps its
    // size.
    if (m_autoSize && m_loaded && !m_bitmap.isNull())
        resize(m_bitmap.size());
}

QString DocPictureFolder()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative or unset XDG_DATA_HOME is not used, as the XDG base directory rule requires.
    if (!QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    // cleanPath drops any trailing slash before the suffix is added, e.g. "/data/" gives
    // "/data/qelhis/DocPictures/".
    return QDir::cleanPath(data) + QStringLiteral("/qelhis/DocPictures/");
}

void TkivRVImage::setQelImageFile(const QString &file)
{
    // State is reset first, so a refused or failed load leaves an empty, unloaded picture that
    // still keeps the name.
    m_file = file;
    m_bitmap = QImage();
    m_loaded = false;
    if (!file.isEmpty()) {
        const QString path = qel::path::ConfinedPath(m_folder, file);
        QImage picture;
        if (path.isEmpty())
            qWarning().noquote()
                << QStringLiteral("图片文件名不在图片目录内，不予读取：%1").arg(file);
        else
            m_loaded = LoadPictureToBitmap(path, picture);
        if (m_loaded)
            m_bitmap = picture.convertToFormat(QImage::Format_RGB888);
    }
    // The block folds the autosize resize and the repaint into one paint.
    BeginUpdate();
    takePictureSize();
    EndUpdate();
}

void TkivRVImage::setQelImageAutoSize(bool on)
{
    m_autoSize = on;
    BeginUpdate();
    takePictureSize();
    EndUpdate();
}

void TkivRVImage::setQelImageScale(int mode)
{
    // E.g. 7 becomes 4 and -1 becomes 0; the value is also the index of the scale combo in the
    // settings dialog.
    m_scale = std::clamp(mode, 0, 4);
    changed();
}

void TkivRVImage::setQelIgnoreColor(TColor c)
{
    m_ignore = c;
    changed();
}

void TkivRVImage::setQelBorder(bool on)
{
    m_border = on;
    changed();
}

void TkivRVImage::LoadImageData(const QByteArray &data)
{
    BeginUpdate();
    // The pixels now come from document data, so the file name no longer applies. Only BMP is
    // decoded; empty or undecodable data leaves an empty, unloaded picture.
    m_file.clear();
    QImage picture;
    if (!data.isEmpty() && picture.loadFromData(data, "BMP"))
        m_bitmap = picture.convertToFormat(QImage::Format_RGB888);
    else
        m_bitmap = QImage();
    m_loaded = !m_bitmap.isNull();
    EndUpdate();
}

void TkivRVImage::setStoredPicture(const QImage &image)
{
    BeginUpdate();
    m_file.clear();
    m_bitmap = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB888);
    m_loaded = !m_bitmap.isNull();
    EndUpdate();
}

bool TkivRVImage::SaveImageData(QByteArray &data) const
{
    // Cleared first, so a control without a picture answers false with empty data.
    data.clear();
    if (!m_bitmap.isNull()) {
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        m_bitmap.save(&buffer, "BMP");
    }
    return !data.isEmpty();
}

QString TkivRVImage::newPictureName(const QString &like, const QString &suffix) const
{
    if (!QDir().mkpath(m_folder))
        return QString();
    QString base = QFileInfo(like).completeBaseName();
    // Removes every character that is not a word character or hyphen, e.g. "my pic.v2.png" gives
    // the base "my pic.v2", then "mypicv2"; separators and dots cannot reach the name.
    base.remove(QRegularExpression(QStringLiteral("[^\\w\\-]")));
    if (base.isEmpty())
        base = QStringLiteral("picture");
    const QString ext = suffix.isEmpty() ? QStringLiteral("bmp") : suffix.toLower();
    // A millisecond stamp makes a clash unlikely; the loop below adds "_1", "_2"… up to 999 when
    // one exists.
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    for (int n = 0; n < 1000; ++n) {
        const QString name = base + QLatin1Char('_') + stamp +
                             (n ? QStringLiteral("_%1").arg(n) : QString()) + QLatin1Char('.') +
                             ext;
        const QString path = qel::path::ConfinedPath(m_folder, name);
        // A name is taken only when it stays inside the folder and no file of that name exists.
        if (!path.isEmpty() && !QFileInfo::exists(path))
            return name;
    }
    return QString();
}

void TkivRVImage::ApplyEditedPicture(const QImage &image)
{
    BeginUpdate();
    m_bitmap = image.convertToFormat(QImage::Format_RGB888);
    // A picture without a file name stays in memory only, for the holder to store.
    if (!m_file.isEmpty() && !m_bitmap.isNull()) {
        // A new file beside the others: a name from a document never decides what is written.
        QString suffix = QFileInfo(m_file).suffix().toLower();
        // The old file's format is kept only when Qt can write it, e.g. "scan.JPG" gives "jpg";
        // otherwise BMP is written.
        if (!QImageWriter::supportedImageFormats().contains(suffix.toLatin1()))
            suffix = QStringLiteral("bmp");
        const QString name = newPictureName(m_file, suffix);
        const QString path = name.isEmpty() ? QString() : qel::path::ConfinedPath(m_folder, name);
        // On success the control moves to the new name and the old file is untouched; on failure
        // the edited pixels are still shown under the old name.
        if (!path.isEmpty() && m_bitmap.save(path, suffix.toLatin1().constData()))
            m_file = name;
        else
            qWarning().noquote()
                << QStringLiteral("编辑后的图片无法保存到图片目录：%1").arg(m_folder);
    }
    // Shown at once, also when the control had no picture before.
    m_loaded = !m_bitmap.isNull();
    EndUpdate();
    // The holder is told after the repaint block closes.
    notifyPicture();
}

void TkivRVImage::notifyPicture()
{
    if (OnQelPictureChanged)
        OnQelPictureChanged(this);
}

void TkivRVImage::paintEvent(QPaintEvent *)
{
    // While an update block is open the paint is skipped; the closing EndUpdate asks for it again.
    if (m_updates > 0)
        return;
    QPainter p(this);
    const QRect area = rect();
    const bool printing = askPrinting(area);
    p.fillRect(area, Qt::white);
    if (m_loaded && !m_bitmap.isNull()) {
        // With autosize the control already has the bitmap's size, so the picture is drawn
        // unscaled; otherwise the scale mode and ignore colour decide how it fits.
        if (m_autoSize)
            p.drawImage(0, 0, m_bitmap);
        else
            DrawBitmapPicture(m_bitmap, p, area, m_scale, m_ignore);
    }
    // The border and the active frame appear on screen only, never in print or preview.
    if (m_border && !printing) {
        p.setPen(QColor(0, 128, 128));
        p.setBrush(Qt::NoBrush);
        // Shrunk by one so the 1-pixel pen stays inside the widget.
        p.drawRect(area.adjusted(0, 0, -1, -1));
    }
    if (!printing)
        drawActiveFrame(p);
}

void TkivRVImage::mouseReleaseEvent(QMouseEvent *event)
{
    TkivRVPanel::mouseReleaseEvent(event);
    // Only a right release without modifiers opens the menu, at the cursor's screen position.
    if (event->button() == Qt::RightButton && event->modifiers() == Qt::NoModifier)
        popupMenu()->popup(event->globalPosition().toPoint());
}

void TkivRVImage::mouseDoubleClickEvent(QMouseEvent *event)
{
    TkivRVPanel::mouseDoubleClickEvent(event);
    ShowImageConfig();
}

void TkivRVImage::FillImageConfig(TfrmImageConfig &d) const
{
    d.sle_File->setText(m_file);
    d.sle_Width->setText(QString::number(width()));
    d.sle_Height->setText(QString::number(height()));
    d.scb_AutoSize->setChecked(m_autoSize);
    d.scbb_Scale->setCurrentIndex(m_scale);
    // Shown as 8 uppercase hex digits, e.g. 0xFFFFFF gives "00FFFFFF".
    d.sle_IgnoreColor->setText(QStringLiteral("%1").arg(quint32(m_ignore), 8, 16, QLatin1Char('0')).toUpper());
    d.scb_Border->setChecked(m_border);
}

void TkivRVImage::ApplyImageConfig(const TfrmImageConfig &d)
{
    BeginUpdate();
    QString file = d.sle_File->text().trimmed();
    // Only an absolute path different from the current name is imported; relative names go
    // straight to setQelImageFile, which confines them.
    if (QDir::isAbsolutePath(file) && file != m_file) {
        // The user's own choice: taken in as a new file of the picture folder.
        const QString name = newPictureName(file, QFileInfo(file).suffix());
        const QString path = name.isEmpty() ? QString() : qel::path::ConfinedPath(m_folder, name);
        if (!path.isEmpty() && QFile::copy(file, path)) {
            file = name;
        } else {
            qWarning().noquote() << QStringLiteral("图片无法复制到图片目录：%1").arg(file);
            file.clear();
        }
    }
    // An empty field leaves the current picture as it is, so clearing the field does not remove
    // the picture.
    if (!file.isEmpty())
        setQelImageFile(file);
    bool okW = false, okH = false;
    const int w = d.sle_Width->text().trimmed().toInt(&okW);
    const int h = d.sle_Height->text().trimmed().toInt(&okH);
    // Only sizes from 1 to 10000 are taken; "0" or "abc" keeps the current size. Autosize is
    // applied after this, so with it on the picture's own size wins.
    resize(okW && w > 0 && w <= 10000 ? w : width(), okH && h > 0 && h <= 10000 ? h : height());
    setQelImageScale(d.scbb_Scale->currentIndex());
    setQelImageAutoSize(d.scb_AutoSize->isChecked());
    setQelIgnoreColor(d.IgnoreColor());
    setQelBorder(d.scb_Border->isChecked());
    EndUpdate();
    notifyPicture();
}

void TkivRVImage::ShowImageConfig()
{
    TfrmImageConfig dialog(this);
    FillImageConfig(dialog);
    // Cancelling leaves the control unchanged.
    if (dialog.exec() == QDialog::Accepted)
        ApplyImageConfig(dialog);
}

void TkivRVImage::ShowImageEdit()
{
    TfrmRVImageEdit dialog(this);
    // The editor starts from the current pixels when there are any, otherwise empty.
    if (!m_bitmap.isNull())
        dialog.simg->LoadImage(m_bitmap);
    if (dialog.exec() == QDialog::Accepted)
        ApplyEditedPicture(dialog.simg->QelBackBmp()); // the editing control's result
}
