#pragma once
// The controls embedded in documents: check boxes and radio buttons, formula elements and
// pictures, on the common panel TkivRVPanel. The editor creates and names them (kind letter +
// name) and keeps their value in the control item's tag; the document draws the items inline,
// and the live controls take the user's clicks and keys.

#include "modules/startup/documents/doc_formula.h"
#include "modules/startup/documents/doc_model.h"

#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>

class QMenu;
class TfrmImageConfig;

class TkivRVPanel : public QWidget
{
    Q_OBJECT
public:
    // Called at the start of every paint with the area about to be drawn; the holder sets
    // printing when the control is drawn for print or preview.
    using TOnRVPaint = std::function<void(QObject *sender, const QRect &r, bool &printing)>;

    explicit TkivRVPanel(QWidget *parent = nullptr);
    // The item list that holds the control (set by the editor after insertion).
    std::optional<TItemList> RVData;
    bool QelActived() const { return m_actived; }
    void setQelActived(bool on);
    TOnRVPaint OnQelRVPaint;
    // The component name without its kind letter.
    QString QelTagName() const { return objectName().mid(1); }

protected:
    // Asks the holder whether this paint is for print.
    bool askPrinting(const QRect &r);
    void drawActiveFrame(QPainter &p);
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_actived = false;
};

class TkivRVCheckBox : public TkivRVPanel
{
    Q_OBJECT
public:
    explicit TkivRVCheckBox(QWidget *parent = nullptr);
    bool QelRadioButton() const { return m_radio; }
    void setQelRadioButton(bool on);
    bool QelChecked() const { return m_checked; }
    void setQelChecked(bool on) { m_checked = on; }  // the holder repaints
    TColor QelBackColor() const { return m_back; }
    void setQelBackColor(TColor c) { m_back = c; }
    QString QelValue() const { return m_checked ? QStringLiteral("1") : QStringLiteral("0"); }
    // Space (key 32) with no modifier on an enabled control: key becomes 0, the state flips.
    void DoKeyDown(int &key, Qt::KeyboardModifiers shift);
    void DoKeyPress(QChar &key);
    std::function<void(QObject *sender)> OnQelRVClick;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void flip();
    bool m_radio = false;
    bool m_checked = false;
    TColor m_back = clWindow;
};

class TkivRVFomula : public TkivRVPanel
{
    Q_OBJECT
public:
    using TOnDrawRVFomula = std::function<void(QObject *sender, QPainter &canvas, const QRect &r)>;

    explicit TkivRVFomula(QWidget *parent = nullptr);
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool on);
    QString QelTagNameText;  // kept for the holder
    const TFormulaData &FomulaData() const { return m_data; }
    void SetData(const QString &str, QChar splitChar);
    void SetData(const QStringList &lines);
    QString GetData() const { return m_data.text(); }
    QString GetFomulaValue(const QString &name) const { return m_data.value(name); }
    // Style names with their descriptions, in registration order.
    QStringList GetDrawRVFomulaList() const;
    bool hasDrawer(const QString &style) const;
    QColor fontColor() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyFont();
    bool m_autoSize = true;
    bool m_painting = false;
    TFormulaData m_data;
    QColor m_color = Qt::black;
};

// The folder of document pictures: a data folder of the user's ($XDG_DATA_HOME or
// ~/.local/share, then "qelhis/DocPictures/").
QString DocPictureFolder();

class TkivRVImage : public TkivRVPanel
{
    Q_OBJECT
public:
    explicit TkivRVImage(QWidget *parent = nullptr);
    ~TkivRVImage() override;
    // Picture file names are relative names inside this folder (DocPictureFolder() unless
    // set): names from documents are outside input, so an absolute name, ".." or a link
    // leading out is never read, and nothing is ever written over an existing file.
    QString QelPictureFolder() const { return m_folder; }
    void setQelPictureFolder(const QString &folder) { m_folder = folder; }
    QString QelImageFile() const { return m_file; }
    // Loads the file of that name inside the picture folder; a name refused there leaves the
    // picture empty (with a warning in the log).
    void setQelImageFile(const QString &file);
    bool QelImageAutoSize() const { return m_autoSize; }
    void setQelImageAutoSize(bool on);
    int QelImageScale() const { return m_scale; }
    void setQelImageScale(int mode);
    TColor QelIgnoreColor() const { return m_ignore; }
    void setQelIgnoreColor(TColor c);
    bool QelBorder() const { return m_border; }
    void setQelBorder(bool on);
    bool QelImageLoaded() const { return m_loaded; }
    const QImage &bitmap() const { return m_bitmap; }
    // A Windows bitmap file image.
    void LoadImageData(const QByteArray &data);
    // Empties data, writes the picture when there is one; true when data is not empty.
    bool SaveImageData(QByteArray &data) const;
    // The result of the picture editing, shown at once (a control that had no picture counts
    // as loaded now). A control with a file name saves it as a new file in the picture
    // folder, which becomes its file name; the old file stays as it was.
    void ApplyEditedPicture(const QImage &image);
    // Pixels the document stored for the control (the file name is cleared).
    void setStoredPicture(const QImage &image);
    void BeginUpdate() { ++m_updates; }
    void EndUpdate();
    // The pop-up menu ("图片设置", "编辑图片", "清除图片").
    QMenu *popupMenu();
    // The picture settings: the dialog filled from the control, and its choices taken on OK.
    // A file the user chose by its full path is copied into the picture folder as a new file.
    void FillImageConfig(TfrmImageConfig &dialog) const;
    void ApplyImageConfig(const TfrmImageConfig &dialog);
    // Opens the settings or the edit dialog modally (a double click opens the settings).
    void ShowImageConfig();
    void ShowImageEdit();
    // After the user changed the picture or its settings (the holder stores them).
    std::function<void(QObject *sender)> OnQelPictureChanged;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void changed();
    void takePictureSize();
    void notifyPicture();
    // A new file name in the picture folder from a name (its base name and suffix), with the
    // folder made; empty when none can be made.
    QString newPictureName(const QString &like, const QString &suffix) const;
    QString m_folder = DocPictureFolder();
    bool m_loaded = false;
    int m_updates = 0;
    QImage m_bitmap;
    QMenu *m_menu = nullptr;
    QString m_file;
    bool m_autoSize = false;
    int m_scale = 0;
    TColor m_ignore = TColor(0xFFFFFF);
    bool m_border = true;
};
