#pragma once
// The folding group box and the flag strip of the control library.
// - TCrmFolderBox: a group box that folds up to its caption line and unfolds again by the
//   fold picture in front of the caption; it can show a row of function pictures at the
//   right end of the caption line, with balloon hints and clicks.
// - TCrmFlagPanel: a strip of flags (TQelFlagObject), small labelled chips laid out in rows,
//   each with its own colours, optional picture, close mark, hover and selection, optional
//   separators and a placeholder chip for adding. Filled from a text list, a record cursor
//   or by calls.
// Both borrow the skin pack. Main thread only.

#include "charts/bitmap_filters.h"
#include "controls/skin/panel.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/widgets/image_list.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class TkivHintPopup;
class TkivSkinData;
class TQelDB;
class TTimer;
class TCrmFlagPanel;

class TCrmFolderBox : public TkivGroupbox
{
    Q_OBJECT
public:
    using TOnFolder = std::function<void(QObject *Sender, bool &Cancel)>;
    using TOnFunIndex = std::function<void(QObject *Sender, int AIndex, QString &HintText)>;

    explicit TCrmFolderBox(QWidget *parent = nullptr);
    ~TCrmFolderBox() override;

    bool QelFolder() const { return m_folder; }
    // Folds (True) or unfolds; OnQelFolder may cancel; OnQelFoldered follows.
    void setQelFolder(bool on);
    void Collapse() { setQelFolder(true); }
    void Expand() { setQelFolder(false); }
    QString QelExpandImage() const { return m_expandImage; }
    void setQelExpandImage(const QString &name);
    QString QelCollapseImage() const { return m_collapseImage; }
    void setQelCollapseImage(const QString &name);
    TkivSkinData *QelSkinData() const;
    void setQelSkinData(TkivSkinData *skin);
    int QelWorkHeight() const { return m_workHeight; }
    void setQelWorkHeight(int v) { m_workHeight = v; }
    QString QelImagesName() const { return m_imagesName; }
    void setQelImagesName(const QString &name);
    int QelDeltaImageX() const { return m_deltaImageX; }
    void setQelDeltaImageX(int v);
    bool QelTopLine() const { return m_topLine; }
    void setQelTopLine(bool on);
    int QelTopImageSize() const { return m_topImageSize; }
    void setQelTopImageSize(int v);
    int QelCaptionHeight() const { return m_captionHeight; }
    void setQelCaptionHeight(int v) { m_captionHeight = v; }
    int FunctionRightWidth() const { return m_functionRightWidth; }

    TOnFolder OnQelFolder, OnQelFoldered;
    TOnFunIndex OnQelMoveFunIndex, OnQelClickFunIndex;

    QRect GetFolderImageRect() const;
    // The function picture under a point, -1 for none.
    int GetFunIndex(int X, int Y) const;
    TImageList &FunctionImages() { return m_imageList; }
    TkivHintPopup *Hint() const { return m_hint; }
    // Recomputes the folded height from the font (after the form's values are applied).
    void Loaded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void loadFunctionImages();
    QRect functionRect(int index) const;

    int m_functionRightWidth = 15;
    bool m_oldFrameBorder = true;
    bool m_folder = false;
    QPointer<TkivSkinData> m_skinData;
    int m_captionHeight = 0;
    int m_workHeight = 0;
    int m_deltaImageX = 1;
    QString m_expandImage = QStringLiteral("ExpandBox");
    QString m_collapseImage = QStringLiteral("CollapseBox");
    TImageList m_imageList{16, 16};
    QString m_imagesName;
    bool m_topLine = true;
    TkivHintPopup *m_hint;
    int m_topImageSize = 16;
    bool m_resizing = false; // the box sets its own height
};

class TQelFlagObject
{
public:
    explicit TQelFlagObject(TCrmFlagPanel *panel);
    ~TQelFlagObject();

    TCrmFlagPanel *ACrmFlagPanel;
    bool AisEmpty = false;
    QString Name; // the key, compared ignoring case
    QString Text = QStringLiteral("未定义");
    bool AutoSize = true;
    int Width = 0; // 0: automatic
    QFont Font;
    TColor FontColor = clWindowText;
    TColor BackColor;
    bool ParentColor = false;
    QRect ShowBorder; // where the flag was last painted; every hit test uses it
    int Index = 0;
    bool DeltaLine = true;
    bool DownHilight = true;
    bool HotHilight = true;
    int uFormat = Qt::TextSingleLine | Qt::AlignVCenter | Qt::AlignHCenter;
    bool Enabled = true;
    bool ReadOnly = false;
    int FrameBorderWidth = 1;
    TColor FrameBorderColor;
    QString ImageName;
    bool ShowCaption = false;
    TStringList Paras; // name=value extras

    void Assign(const TQelFlagObject &source);
    QString GetFieldValue(const QString &Key) const;
    void SetFieldValue(const QString &Key, const QString &Value);
    // The members of a JSON object (without braces): "BackColor", "Font-Color" (colour
    // names or numbers), "Font-Size"; unreadable values keep what the flag has.
    void SetStyle(const QString &AStyle);

    // Where new flags take their random back colour (0..$FFFFFE); tests fix the seed.
    static TRandomSource RandomSource;
};

class TCrmFlagPanel : public TkivPanel
{
    Q_OBJECT
public:
    using TOnFlagClick = std::function<void(TCrmFlagPanel *Sender, TQelFlagObject *AFlagObject)>;
    using TOnFlagMove = std::function<void(TCrmFlagPanel *Sender, TQelFlagObject *AFlagObject,
                                           bool isCloseButton, QString &sHintText)>;

    explicit TCrmFlagPanel(QWidget *parent = nullptr);
    ~TCrmFlagPanel() override;

    // ---- properties (every setter repaints) ----
    const TStringList &QelItems() const { return m_items; }
    // Rebuilds the flags from the lines.
    void setQelItems(const TStringList &items);
    bool QelMultiLine() const { return m_multiLine; }
    void setQelMultiLine(bool on);
    bool QelAutoHeight() const { return m_autoHeight; }
    void setQelAutoHeight(bool on);
    bool QelAutoWidth() const { return m_autoWidth; }
    void setQelAutoWidth(bool on);
    int QelFlagWidth() const { return m_flagWidth; }
    void setQelFlagWidth(int v);
    int QelFlagHeight() const { return m_flagHeight; }
    void setQelFlagHeight(int v);
    int QelXBorder() const { return m_xBorder; }
    void setQelXBorder(int v);
    int QelYBorder() const { return m_yBorder; }
    void setQelYBorder(int v);
    int QelXDelta() const { return m_xDelta; }
    void setQelXDelta(int v);
    int QelYDelta() const { return m_yDelta; }
    void setQelYDelta(int v);
    int QelShowFlagCount() const { return m_showFlagCount; }
    void setQelShowFlagCount(int v);
    bool QelShowDelete() const { return m_showDelete; }
    void setQelShowDelete(bool on);
    TkivSkinData *QelSkinData() const;
    void setQelSkinData(TkivSkinData *skin);
    bool QelDownHight() const { return m_downHilight; }
    void setQelDownHight(bool on);
    bool QelDeltaLine() const { return m_deltaLine; }
    void setQelDeltaLine(bool on);
    bool QelHotHilight() const { return m_hotHilight; }
    void setQelHotHilight(bool on);
    int QelFlagBorderWidth() const { return m_flagBorderWidth; }
    void setQelFlagBorderWidth(int v);
    int QelItemIndex() const;
    // Out of range selects nothing; otherwise OnQelFlagClick fires (not while streaming).
    void setQelItemIndex(int index);
    bool QelShowFrameBorder() const { return m_showFrameBorder; }
    void setQelShowFrameBorder(bool on);
    bool QelReadOnly() const { return m_readOnly; }
    void setQelReadOnly(bool on);
    int QelFlagCount() const { return static_cast<int>(m_flags.size()); }
    TColor FontColor() const { return m_fontColor; }
    void setFontColor(TColor c);

    TOnFlagClick OnQelFlagClick, OnQelCloseFlag, OnQelFlagDblClick;
    TOnFlagMove OnQelFlagMove;

    // ---- flags ----
    TQelFlagObject *AddFlag(const QString &AName, const QString &AText, TColor AFontColor,
                            TColor ABackColor);
    TQelFlagObject *AddFlag(const QString &AName, const QString &AText);
    TQelFlagObject *InsertFlag(int AIndex, const QString &AName, const QString &AText,
                               TColor AFontColor, TColor ABackColor);
    TQelFlagObject *InsertFlag(int AIndex, const QString &AName, const QString &AText);
    TQelFlagObject *GetFlag(const QString &AName) const;
    TQelFlagObject *GetFlag(int AIndex) const;
    TQelFlagObject *GetTextFlag(const QString &AText) const;
    void MoveFlag(const QString &AName, int AIndex);
    void MoveFlag(int AFromIndex, int AIndex);
    void MoveFlag(TQelFlagObject *AFlag, int AIndex);
    void DelFlag(const QString &AName);
    void DelFlag(int AIndex);
    void DelFlag(TQelFlagObject *AFlag);
    void DelTextFlag(const QString &AText);
    void ClearFlag(bool ClearItems);
    void SetDownFlag(int AIndex, bool ADoEvent);
    void SetDownFlag(const QString &AName, bool ADoEvent);
    void SetActiveFlag(int AIndex);
    void SetActiveFlag(const QString &AName);
    TQelFlagObject *DownFlag() const { return m_downFlag; }
    TQelFlagObject *ActiveFlag() const { return m_activeFlag; }
    TQelFlagObject *EmptyFlag() const { return m_emptyFlag.get(); }
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return m_updateCount; }
    // Six steps 100 ms apart: the back colour alternates highlight and white, then returns.
    void FlashFlag(TQelFlagObject *AFlag);
    TTimer *FlashTimer() const { return m_flashTimer; }
    void SetTabStyle();
    // MD5 (upper-case hex) of "kiv_" and, per flag, "," + name + text.
    QString CaclFlagMD5() const;
    // Column 0 name (empty: skipped), 1 text, 2 style, from the first record on.
    void UpdateData(TQelDB &DataSet, bool IsClear);
    // With the form's values applied: caption cleared, flags rebuilt from the items (this
    // class only), the first flag selected with QelDownHight.
    void Loaded();
    // The flags shown by the last painting (at most QelShowFlagCount; the placeholder last
    // when it shows).
    const std::vector<TQelFlagObject *> &ShownFlags() const { return m_shown; }
    // The close mark of a flag: the 8 x 8 square at its top right corner.
    static QRect CloseRect(const TQelFlagObject *flag);
    TkivHintPopup *Hint() const { return m_hint; }
    // Lays the flags out and paints them into the canvas (as the panel's painting does).
    void PaintFlags(QPainter &canvas);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    // The flag-click notification (descendants may take it over).
    virtual void FlagClick(TQelFlagObject *AFlag);

private:
    void renumber();
    void changed();
    // The flag of that name (ignoring case), appended when there is none.
    TQelFlagObject *takeFlag(const QString &AName);
    // Text, colours and frame of an added or inserted flag; repaints.
    TQelFlagObject *setFlag(TQelFlagObject *flag, const QString &AText, TColor AFontColor,
                            TColor ABackColor);
    TQelFlagObject *flagAt(const QPoint &pt) const;
    bool closeShownFor(const TQelFlagObject *flag) const;
    void dropReferences(TQelFlagObject *flag);
    void flashStep();

    bool m_painting = false;
    int m_flagWidth = 60, m_flagHeight = 20;
    bool m_multiLine = false, m_autoHeight = false, m_autoWidth = true;
    int m_xDelta = 10, m_yDelta = 10, m_xBorder = 10, m_yBorder = 10;
    int m_flagBorderWidth = 1;
    TkivHintPopup *m_hint;
    int m_updateCount = 0;
    bool m_setting = false;
    bool m_deltaLine = false, m_downHilight = false, m_hotHilight = true;
    std::vector<std::unique_ptr<TQelFlagObject>> m_flags;
    std::unique_ptr<TQelFlagObject> m_emptyFlag;
    TQelFlagObject *m_activeFlag = nullptr;
    TQelFlagObject *m_downFlag = nullptr;
    bool m_showDelete = true;
    int m_showFlagCount = 0;
    QPointer<TkivSkinData> m_skinData;
    TStringList m_items;
    bool m_showFrameBorder = false;
    bool m_readOnly = false;
    TColor m_fontColor = clWindowText;
    std::vector<TQelFlagObject *> m_shown;
    TTimer *m_flashTimer;
    TQelFlagObject *m_flashFlag = nullptr;
    int m_flashStep = 0;
    TColor m_flashColor = clNone;
    bool m_flashParentColor = false;
};
