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

class TkivRVImage : public TkivRVPanel
{
    Q_OBJECT
public:
    explicit TkivRVImage(QWidget *parent = nullptr);
    ~TkivRVImage() override;
    QString QelImageFile() const { return m_file; }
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
    // The result of the picture editing: saved over the file when there is one, and shown
    // at once (a control that had no picture counts as loaded now).
    void ApplyEditedPicture(const QImage &image);
    // Pixels the document stored for the control (the file name is cleared).
    void setStoredPicture(const QImage &image);
    void BeginUpdate() { ++m_updates; }
    void EndUpdate();
    QMenu *popupMenu() const { return m_menu; }
    // The picture settings: the dialog filled from the control, and its choices taken on OK.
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
