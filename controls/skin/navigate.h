#pragma once
// TkivNavigate: the picture-drawn navigation bar of the main window. It shows a row or
// column of module buttons (TImageModule) over three background pictures (top, body,
// bottom) or, in flow mode, a flow chart: buttons and connecting lines read from a flow
// file (controls/skin/image_flow.h) and scaled to the bar. The bar only lays out, paints and
// reports mouse actions; what a button opens is the host's business (OnQelClickModule, from
// the fields the host stored in the button).
//
// Ownership: the bar owns its buttons (Qt children, freed by ClearModule/DeleteModule) and
// its flow records; the skin pack is borrowed. Painting goes into cached pictures: each
// button and background image shows the picture PaintModule last made for it. Main thread.

#include "controls/skin/image_flow.h"
#include "controls/skin/panel.h"
#include "platform/vcl/color.h"

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class TkivNavigate;
class TkivSkinData;

// A button of the bar (an image control showing the picture the bar painted for it).
class TImageModule : public QWidget
{
    Q_OBJECT
public:
    explicit TImageModule(QWidget *parent = nullptr);

    QString AName; // flow buttons take the name of their flow record
    QString Caption;
    QString IconName;
    QString APicName, AActivePicName, ASelectedPicName;
    QString ATag; // the host's key (the client keeps the flow file name here)
    QString DLLName;
    qint32 DLLHandle = 0;
    qint32 DLLFormIndex = 0;
    bool Enabled = true;
    bool ReadOnly = false;
    bool AisFunctionModule = true;
    bool Selected = false;
    bool Actived = false; // hovered
    bool Downed = false;  // pressed
    bool Loaded = false;
    qint32 IconWidth = 0; // 0: the bar's or the button's size
    qint32 IconHeight = 0;
    quint8 ATextPosition = 0; // flow mode: 0 text below the icon, else beside it
    qint32 FIndex = -1;
    TkivNavigate *Naviscate = nullptr;

    // The picture the bar painted for the button.
    QImage Picture;
    bool Stretch = true;

    // Only an enabled function module reacts to hover fonts, the press offset and clicks.
    bool Reacts() const { return Enabled && AisFunctionModule; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPoint m_pressPoint;
    friend class TkivNavigate;
};

// One of the bar's three background images.
class TkivNavImage : public QWidget
{
    Q_OBJECT
public:
    explicit TkivNavImage(QWidget *parent = nullptr);
    QImage Picture;

    std::function<void(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint pos)> OnMouseDown,
        OnMouseUp;
    std::function<void(Qt::KeyboardModifiers mods, QPoint pos)> OnMouseMove;
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
};

class TkivNavigate : public QWidget
{
    Q_OBJECT
public:
    using TOnActionModule = std::function<void(TkivNavigate *Sender, TImageModule *ImageModule)>;
    using TOnDrawModule = std::function<void(TkivNavigate *Sender, TImageModule *ImageModule,
                                             QPainter &ACanvas, const QRect &R)>;
    using TMouseEvent = std::function<void(QObject *Sender, Qt::MouseButton Button,
                                           Qt::KeyboardModifiers Shift, int X, int Y)>;
    using TMouseMoveEvent =
        std::function<void(QObject *Sender, Qt::KeyboardModifiers Shift, int X, int Y)>;

    explicit TkivNavigate(QWidget *parent = nullptr);
    ~TkivNavigate() override;

    // ---- buttons ----
    // Appends the button (the bar takes it), places it and answers its index.
    int AddModule(TImageModule *ImageModule);
    // Copies icon, caption, library fields and Enabled into the button named AName; frees
    // ImageModule in every case; False when no button has that name.
    bool SetModule(const QString &AName, TImageModule *ImageModule);
    void DeleteModule(TImageModule *ImageModule);
    void DeleteModule(const QString &ATag);
    // Frees all buttons and, unless OnlyModule, all flow records.
    void ClearModule(bool OnlyModule = false);
    TImageModule *FindModule(int Index) const;
    // First button whose AName equals the text ignoring ASCII case.
    TImageModule *FindModule(const QString &AName) const;
    TImageModule *FindATag(const QString &ATag) const;
    int QelModuleCount() const { return static_cast<int>(m_modules.size()); }
    const std::vector<TImageModule *> &Modules() const { return m_modules; }

    // ---- flows ----
    int AddFlow(const TkivImageFLow &p);
    void DeleteFlow(int index);
    const std::vector<std::unique_ptr<TkivImageFLow>> &QelFlowList() const { return m_flows; }
    // False (and the reason) when the stream was refused in part; what was read is shown.
    bool LoadImageFlow(const QByteArray &FlowStream, QString *error = nullptr);
    // A missing or unreadable file changes nothing.
    bool LoadImageFlowFile(const QString &FlowFile);
    bool SaveImageFlow(const QString &FlowFile) const;

    void CaculatePos(int Index = -1);
    void PaintModule(bool Full = true);
    void ClickModule(TImageModule *im);
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return m_updateCount; }
    // Writes DebugLog\<name>_<time>.txt (one line per button) and .jpg (the bar) into the
    // program folder; answers the text file's path, empty when nothing could be written.
    QString OutPutDebugLog();

    // ---- properties ----
    bool QelImageFlow() const { return m_imageFlow; }
    void setQelImageFlow(bool on);
    bool QelDesigned() const { return m_designed; }
    void setQelDesigned(bool on);
    bool QelAutoLoadFlow() const { return m_autoLoadFlow; }
    void setQelAutoLoadFlow(bool on) { m_autoLoadFlow = on; }
    bool QelHorzAlign() const { return m_horzAlign; }
    void setQelHorzAlign(bool on);
    QString QelTopPicName() const { return m_topPic; }
    void setQelTopPicName(const QString &name);
    QString QelBodyPicName() const { return m_bodyPic; }
    void setQelBodyPicName(const QString &name);
    QString QelBottomPicName() const { return m_bottomPic; }
    void setQelBottomPicName(const QString &name);
    int QelModuleHeight() const { return m_moduleHeight; }
    void setQelModuleHeight(int v);
    bool QelImageStretch() const { return m_imageStretch; }
    void setQelImageStretch(bool on);
    int QelBorderWidth() const { return m_borderWidth; }
    void setQelBorderWidth(int v);
    int QelTopSize() const { return m_topSize; }
    void setQelTopSize(int v);
    int QelBottomSize() const { return m_bottomSize; }
    void setQelBottomSize(int v);
    int QelTopBlankSize() const { return m_topBlankSize; }
    void setQelTopBlankSize(int v);
    QFont QelModuleFont() const { return m_moduleFont; }
    void setQelModuleFont(const QFont &f);
    TColor QelModuleFontColor() const { return m_moduleFontColor; }
    void setQelModuleFontColor(TColor c);
    QFont QelActiveFont() const { return m_activeFont; }
    void setQelActiveFont(const QFont &f);
    TColor QelActiveFontColor() const { return m_activeFontColor; }
    void setQelActiveFontColor(TColor c);
    QFont QelSelectedFont() const { return m_selectedFont; }
    void setQelSelectedFont(const QFont &f);
    TColor QelSelectedFontColor() const { return m_selectedFontColor; }
    void setQelSelectedFontColor(TColor c);
    QString QelModuleIconName() const { return m_moduleIconName; }
    void setQelModuleIconName(const QString &name);
    int QelIconWidth() const { return m_iconWidth; }
    void setQelIconWidth(int v);
    int QelIconHeight() const { return m_iconHeight; }
    void setQelIconHeight(int v);
    // Qt::AlignLeft or Qt::AlignRight (right-justified: from the far end).
    Qt::AlignmentFlag QelModuleAlign() const { return m_moduleAlign; }
    void setQelModuleAlign(Qt::AlignmentFlag a);
    int QelIconDeltaSize() const { return m_iconDeltaSize; }
    void setQelIconDeltaSize(int v);
    TImageModule *QelActivedModule() const { return m_activedModule; }
    TImageModule *QelSelectedModule() const { return m_selectedModule; }
    // Moves Selected from the old to the new button without firing the click event.
    void setQelSelectedModule(TImageModule *im);
    int QelIconToTextSize() const { return m_iconToTextSize; }
    void setQelIconToTextSize(int v);
    Qt::CursorShape QelMoveCursor() const { return m_moveCursor; }
    void setQelMoveCursor(Qt::CursorShape c) { m_moveCursor = c; }
    TkivSkinStyle *QelSkinStyle() const { return m_skinStyle; }
    TkivSkinData *QelSkinData() const;
    // Stores the pack; in flow mode the flow of QelFlowName is loaded again from it.
    void setQelSkinData(TkivSkinData *skin);
    QString QelFlowName() const { return m_flowName; }
    // Loads "\Flow\" + name from the pack when it holds it, else (no pack) the program
    // folder's "Flow\" + name; a flow found nowhere leaves the bar as it was.
    void setQelFlowName(const QString &name);
    bool QelAutoModuleSize() const { return m_autoModuleSize; }
    void setQelAutoModuleSize(bool on);
    bool QelLoading() const { return m_loading; }
    void setQelLoading(bool on) { m_loading = on; }
    TColor Color() const { return m_color; }
    void setColor(TColor c);
    // The program folder the flows and the debug log use (empty: the running program's).
    QString QelProgramDir;

    // The three background images (owned).
    TkivNavImage *TopImage() const { return m_top; }
    TkivNavImage *BodyImage() const { return m_body; }
    TkivNavImage *BottomImage() const { return m_bottom; }

    // ---- events ----
    TMouseEvent OnQelMouseDown, OnQelMouseUp;
    TMouseMoveEvent OnQelMouseMove;
    std::function<void(QObject *Sender)> OnQelClick;
    TOnActionModule OnQelActiveModule, OnQelClickModule;
    TOnDrawModule OnQelDrawModule;

    // Button mouse handling (the buttons forward their events here).
    void moduleEnter(TImageModule *im);
    void moduleLeave(TImageModule *im);
    void moduleDown(TImageModule *im, const QPoint &globalPos);
    void moduleUp(TImageModule *im, const QPoint &globalPos);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void layoutImages();
    void attach(TImageModule *im);
    void paintButton(TImageModule *im);
    void paintBackground(TkivNavImage *image, const QString &picName, bool body);
    void paintFlows(QImage &body);
    QString backgroundPicName(const TImageModule *im) const;
    QString programDir() const;
    bool canPaint() const;

    std::vector<TImageModule *> m_modules;
    std::vector<std::unique_ptr<TkivImageFLow>> m_flows;
    std::vector<const TkivImageFLow *> m_selectedFlows; // design view
    TkivNavImage *m_top, *m_body, *m_bottom;
    TkivSkinStyle *m_skinStyle;
    QPointer<TkivSkinData> m_skinData;
    int m_updateCount = 0;
    bool m_drawing = false;
    bool m_loading = false;
    bool m_destroying = false;

    bool m_imageFlow = false;
    bool m_designed = false;
    bool m_autoLoadFlow = true;
    bool m_horzAlign = false;
    QString m_topPic, m_bodyPic, m_bottomPic;
    int m_moduleHeight = 80;
    bool m_imageStretch = true;
    int m_borderWidth = 15;
    int m_topSize = 80;
    int m_bottomSize = 180;
    int m_topBlankSize = 0;
    QFont m_moduleFont, m_activeFont, m_selectedFont;
    TColor m_moduleFontColor = clWindowText;
    TColor m_activeFontColor = clBlue;
    TColor m_selectedFontColor = clRed;
    QString m_moduleIconName;
    int m_iconWidth = 22;
    int m_iconHeight = 22;
    Qt::AlignmentFlag m_moduleAlign = Qt::AlignLeft;
    int m_iconDeltaSize = 2;
    TImageModule *m_activedModule = nullptr;
    TImageModule *m_selectedModule = nullptr;
    int m_iconToTextSize = 5;
    Qt::CursorShape m_moveCursor = Qt::PointingHandCursor;
    QString m_flowName;
    bool m_autoModuleSize = true;
    TColor m_color = clBtnFace;
};

// Scales the flow records to a client of the given size (the first record's design size
// gives the factors, rounded halves to even; a zero design size leaves the flow unscaled)
// and centres button records at their design size.
void ScaleImageFlow(std::vector<TkivImageFLow *> &records, int clientWidth, int clientHeight);
