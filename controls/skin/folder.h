#pragma once
// TkivFolder: a panel that folds down to a thin strip along one edge and unfolds again by a
// button in that strip (the collapsible side and top panels of module windows), optionally in
// timed steps and with a splitter beside it for resizing while unfolded.

#include "controls/skin/panel.h"
#include "controls/skin/splitter.h"

#include <QImage>
#include <QPointer>

class QToolButton;
class TTimer;

enum TFolderPosition { fpNone, fpLeft, fpTop, fpRight, fpBottom };
enum TFolderArrow { faLeft, faRight, faUp, faDown };

// Which way the fold button's arrows point.
TFolderArrow FolderArrow(TFolderPosition position, bool foldered, bool cursorDirection);
// The fold button's picture: a dotted line along the button with an arrow at each end.
QImage FolderGlyph(const QSize &size, TFolderPosition position, TFolderArrow arrow, TColor back,
                   TColor line);

class TkivFolder;

// The splitter beside an unfolded folder; it lives on the folder's parent and never leaves the
// folder narrower than its minimum plus the strip.
class TkivFolderSplitter : public TkivSpliter
{
    Q_OBJECT
public:
    explicit TkivFolderSplitter(TkivFolder *folder);

protected:
    int minimumSplitSize() const override;
    bool canResize(int &newSize) override;

private:
    TkivFolder *m_folder;
};

class TkivFolder : public TkivPanel
{
    Q_OBJECT
public:
    explicit TkivFolder(QWidget *parent = nullptr);
    ~TkivFolder() override;

    TFolderPosition QelFolderPosition() const { return m_position; }
    void setQelFolderPosition(TFolderPosition v);
    bool QelFoldered() const { return m_foldered; }
    void setQelFoldered(bool on);
    int QelFolderSize() const { return m_folderSize; }
    // An unfolded folder takes the new size.
    void setQelFolderSize(int v);
    int QelFolderWidth() const { return m_folderWidth; }
    void setQelFolderWidth(int v);
    int QelFolderLength() const { return m_folderLength; }
    void setQelFolderLength(int v);
    int QelSplitWidth() const { return m_splitWidth; }
    void setQelSplitWidth(int v);
    TColor QelFolderColor() const { return m_folderColor; }
    void setQelFolderColor(TColor v);
    bool QelFolderFlat() const;
    void setQelFolderFlat(bool on);
    QString QelFolderHint() const;
    void setQelFolderHint(const QString &hint);
    bool QelCursorDirection() const { return m_cursorDirection; }
    void setQelCursorDirection(bool on);
    bool QelShowSplitter() const { return m_showSplitter; }
    void setQelShowSplitter(bool on);
    TkivFolderSplitter *QelSplitter() const { return m_splitter; }
    int QelMinSize() const { return m_minSize; }
    // Values below 30 are stored as 30.
    void setQelMinSize(int v);
    int QelSpeedMs() const { return m_speedMs; }
    void setQelSpeedMs(int v) { m_speedMs = v; }
    int QelSpeedCount() const { return m_speedCount; }
    void setQelSpeedCount(int v) { m_speedCount = v; }
    bool QelFollowFolderPicture() const { return m_followPicture; }
    void setQelFollowFolderPicture(bool on) { m_followPicture = on; }

    // Before a click folds or unfolds; setting cancel keeps the state.
    std::function<void(TkivFolder *sender, bool &cancel)> OnQelFolder;
    // After a fold or unfold has finished.
    std::function<void()> OnQelAfterFolder;

    // The strip, its fold button and the step timer (tests and skins reach them).
    TkivPanel *Strip() const { return m_strip; }
    QToolButton *FolderButton() const { return m_button; }
    TTimer *FolderTimer() const { return m_timer; }
    bool Folding() const { return m_busy; }

    // Whether the splitter may give the folder this width or height.
    bool CanResize(int newSize) const;
    // After the form is built: no animation until a window asks for it, strip on top, no caption.
    void Loaded();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool horizontal() const { return m_position == fpLeft || m_position == fpRight; }
    int currentSize() const { return horizontal() || m_position == fpNone ? width() : height(); }
    void setCurrentSize(int size);
    void layoutParts();
    void drawGlyph();
    void buttonClicked();
    void startFold();
    void step();

    TFolderPosition m_position = fpNone;
    bool m_foldered = false;
    int m_folderSize = 200;
    int m_folderWidth = 4;
    int m_folderLength = 0;
    int m_splitWidth = 0;
    TColor m_folderColor = clTeal;
    bool m_cursorDirection = false;
    bool m_showSplitter = false;
    int m_minSize = 30;
    int m_speedMs = 60;
    int m_speedCount = 0;
    bool m_followPicture = false;

    TkivPanel *m_strip;
    QToolButton *m_button;
    TTimer *m_timer;
    QPointer<TkivFolderSplitter> m_splitter;
    int m_fromSize = 0;
    int m_toSize = 0;
    int m_step = 0;
    bool m_busy = false;
    bool m_inLayout = false;
};
