#pragma once
// TkivImageEdit: the small paint control of document pictures. It holds a picture (24 bits,
// QImage::Format_RGB888) and lets the user select an area (rectangle, square, ellipse, circle or
// polygon), lift and move the selection as a floating piece, draw lines and shapes, paint
// freehand, erase, flood-fill, type text into the picture and pick a colour; the clipboard and
// an undo pool of packed snapshots serve the picture-wide operations. The picture dialog runs
// the bitmap filters on the selection between BeginSelectBmp and EndSelectBmp.
//
// What is shown: the picture with the floating piece or the shape being drawn over it (the
// view), fitted to the control with QelImageScale, and the selection's blinking frame on top.
// ApplyCanvas makes the view the picture; QelBackBmp is the result.
//
// Points of the current operation are picture coordinates; in the fitted view mouse positions
// are mapped through the fitted rectangle first. Undo snapshots are taken only by
// SetCanvasSize (and so LoadImage) and EndSelectBmp (filters, fill): drawing, text, erasing,
// deleting and moving pieces are not undoable. The mouse wheel is left to the parent.
//
// Call order: construct, set properties, then Loaded() once (drawing tools of the form, frame
// timer on). Main thread only.

#include "core/data/stream_stack.h"
#include "platform/vcl/color.h"

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPen>
#include <QPoint>
#include <QPointer>
#include <QTransform>
#include <QWidget>
#include <functional>

class QIODevice;
class QPainter;
class TTimer;

// The tool.
enum TOprMethod { omNone, omSelect, omPaint, omFill, omText, omErase, omGetColor };
// The shape; osPoint is freehand.
enum TOprStyle {
    osNone,
    osPoint,
    osLine,
    osSquare,
    osRectangle,
    osCircle,
    osEllipse,
    osPolygon
};

// The square rule of squares and circles: the second point's longer coordinate is pulled
// towards the first point to the shorter distance, keeping its direction.
QPoint SquarePoint(QPoint first, QPoint second);

// The current operation.
struct TOprInfo {
    TOprMethod OprMethod = omSelect;
    TOprStyle OprStyle = osRectangle;
    QList<QPoint> ArrPoint;
    QPoint DownPoint;
    QPoint UpPoint;
    QPoint MovePoint;
    // The shape or polygon is complete (nothing is being drawn).
    bool PointFinished = true;
};

class TkivImageEdit : public QWidget
{
    Q_OBJECT
public:
    // Largest picture side and area the control makes (loads, canvas sizes).
    static constexpr int MaxSide = 16384;
    static constexpr qint64 MaxPixels = 32LL * 1024 * 1024;
    // Snapshots the undo pool keeps.
    static constexpr int UndoDepth = 16;

    explicit TkivImageEdit(QWidget *parent = nullptr);
    ~TkivImageEdit() override;

    // Pen width 2 in blue, a clear brush in the window colour; the frame timer runs.
    void Loaded();

    // ---- properties ----
    TColor QelBackColor() const { return FBackColor; }
    void setQelBackColor(TColor c);
    bool QelImageScale() const { return FImageScale; }
    // Off resets the scale size to 100.
    void setQelImageScale(bool on);
    // With it the control takes the size of what it shows.
    bool QelAutoSize() const { return m_autoSize; }
    void setQelAutoSize(bool on);
    const QImage &QelBackBmp() const { return FBackBmp; }
    QImage &QelCurrBmp() { return FCurrBmp; }
    const TOprInfo &QelOprInfo() const { return FOprInfo; }
    void setQelOprInfo(const TOprInfo &info) { FOprInfo = info; }
    TQelStreamPool &QelUndoList() { return FStreamPool; }
    QFont &QelFont() { return FFont; }
    TColor QelFontColor() const { return FFontColor; }
    void setQelFontColor(TColor c) { FFontColor = c; }
    QPen &QelPen() { return FPen; }
    QBrush &QelBrush() { return FBrush; }
    // The control's size relative to the picture, in percent.
    int ScaleSize() const { return m_ScaleSize; }
    // The selection in picture coordinates (empty: none).
    const QPainterPath &SelectRegion() const { return FSelectRgn; }
    bool Floating() const { return FFlating; }
    // What the control shows (without the frame).
    const QImage &ShownBitmap() const { return m_view; }
    // The text tool's editor and the frame timer (its tag is FramePhase()).
    QPlainTextEdit *Memo() const { return FMemo; }
    TTimer *FrameTimer() const { return FTimer; }
    int FramePhase() const { return m_framePhase; }

    // ---- events ----
    std::function<void(QObject *sender, QPen &pen)> OnQelPenChange;
    std::function<void(QObject *sender, QBrush &brush)> OnQelBrushChange;
    // May draw on the shown bitmap before the control takes it.
    std::function<void(TkivImageEdit *sender, QPainter &canvas)> OnQelDrawCanvas;
    std::function<void(QObject *sender)> OnQelChangeScaleSize;
    // After the control's own handling; positions in control coordinates.
    std::function<void(QObject *sender, Qt::MouseButton button, QPoint pos)> OnMouseDown;
    std::function<void(QObject *sender, QPoint pos)> OnMouseMove;

    // ---- picture ----
    // Any picture format Qt reads, from the stream's start; false (nothing changed) when it
    // cannot be read or is larger than MaxSide or MaxPixels.
    bool LoadImage(QIODevice &stream);
    // False for a missing or unreadable file (DICOM files are read too).
    bool LoadImage(const QString &fileName);
    bool LoadImage(const QImage &bitmap);
    // A snapshot, then the picture resized, filled with the back colour and the old picture
    // drawn fitted into it. Sizes beyond MaxSide or MaxPixels change nothing.
    void SetCanvasSize(int width, int height);
    // Size 0 or less changes nothing; otherwise the view is fitted and, with changeSize, the
    // control becomes size percent of the picture.
    void SetZoomSize(int zoomSize, bool changeSize);
    void RefreshCanvas() { redraw(true); }
    // The view becomes the picture (drawn shapes, the floating piece, a fitted view).
    void ApplyCanvas();

    // ---- tools ----
    TOprMethod SetOprMethod(TOprMethod method);
    TOprStyle SetOprStyle(TOprStyle style);
    void ChangeBackFrontColor();

    // ---- selection and clipboard ----
    void SelectAll();
    void CancelSelect();
    void InvertSelect();
    void DeleteSelect();
    void CopySelect();
    void CutSelect();
    void PasteImage();
    // The selection's pixels (the whole picture without one) into QelCurrBmp, sized to the
    // selection's bounding box; outside its shape the back colour.
    void BeginSelectBmp();
    // A snapshot, then QelCurrBmp back into the picture, clipped to the selection.
    void EndSelectBmp();
    void SelectFBP() {}

    // ---- undo ----
    void PushCanvas();
    void PopCanvas();
    void UndoCanvas();
    void ClearUndoList() { FStreamPool.ClearStream(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    // Builds the selection from the points where the select tool asks for one; answers
    // whether a selection exists.
    bool buildSelect();
    bool finishedSelection() const;
    void redraw(bool frame);
    void drawShape(QPainter &p, const QList<QPoint> &points, bool finished) const;
    void dropFloating();
    void commitText();
    void click(QPoint pos);
    void dblClick();
    void freehandTo(QPoint from, QPoint to, bool dot);
    void frameTick();
    void takePicture(QImage picture);
    // Mouse positions to picture positions and back (the fitted view's rectangle).
    QRect fittedRect() const;
    QPoint toPicture(QPoint controlPos) const;
    QTransform pictureToControl() const;
    QImage selectionPixels(const QPainterPath &region) const;
    void pasteInto(QImage &target, const QImage &piece, const QPainterPath &region) const;
    QColor backQColor() const;

    TTimer *FTimer = nullptr;
    TColor FBackColor = clWhite;
    bool FImageScale = false;
    bool m_autoSize = false;
    QImage FBackBmp;
    QImage FCurrBmp;
    QPointer<QPlainTextEdit> FMemo;
    QRect m_memoRect; // picture coordinates
    QPainterPath FSelectRgn;
    QImage FFlatBmp;
    QPainterPath FFlatOriginRgn;
    bool FFlating = false;
    TOprInfo FOprInfo;
    QFont FFont;
    TColor FFontColor = clBlack;
    QBrush FBrush;
    QPen FPen;
    TQelStreamPool FStreamPool;
    int m_ScaleSize = 100;
    quint64 m_snapshotCount = 0;
    QImage m_view;
    bool m_frameShown = false;
    int m_framePhase = 0;
    bool m_clicked = false;
};
