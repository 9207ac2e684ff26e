#pragma once
// TfHintForm: the toast. A frameless, always-on-top window that never takes the focus, shows
// its lines centred on the screen, stays opaque for QelShowMSeconds, fades out over
// QelHideMSeconds (alpha stepped on a 30 ms timer against TickCountMs) and then closes. The
// mouse on it stops the fade; leaving restarts a full show time; a press closes it. A toast
// frees itself when it closes unless QelAutoFree was cleared (QelInit clears it).

#include "platform/vcl/color.h"
#include "platform/vcl/string_list.h"

#include <QImage>
#include <QWidget>

class QLabel;
class TTimer;

class TfHintForm : public QWidget
{
    Q_OBJECT
public:
    explicit TfHintForm(QWidget *parent = nullptr);
    ~TfHintForm() override;

    int QelShowMSeconds() const { return m_showMs; }
    void setQelShowMSeconds(int ms) { m_showMs = ms; }
    int QelHideMSeconds() const { return m_hideMs; }
    void setQelHideMSeconds(int ms) { m_hideMs = ms; }
    TStringList &QelHintText() { return m_lines; }
    bool QelAutoWidth() const { return m_autoWidth; }
    void setQelAutoWidth(bool on) { m_autoWidth = on; }
    bool QelAutoHeight() const { return m_autoHeight; }
    void setQelAutoHeight(bool on) { m_autoHeight = on; }
    TColor QelBackColor() const { return m_backColor; }
    void setQelBackColor(TColor c) { m_backColor = c; }
    int QelMinWidth() const { return m_minWidth; }
    void setQelMinWidth(int w) { m_minWidth = w; }
    int QelMinHeight() const { return m_minHeight; }
    void setQelMinHeight(int h) { m_minHeight = h; }
    bool QelAutoFree() const { return m_autoFree; }
    void setQelAutoFree(bool on) { m_autoFree = on; }
    // Follow the application's activation on every tick (hide while inactive).
    bool QelAutoActivate() const { return m_autoActivate; }
    void setQelAutoActivate(bool on) { m_autoActivate = on; }

    // The host's one toast: font "宋体" of fontSize points (10 for 5 or less), kept when
    // closed, light grey background, centred on the desktop.
    void QelInit(int fontSize, bool autoActivate);
    // Shows sHint (split at line breaks) in black, or red for an error, for showMSeconds,
    // while the application is active; an empty text empties the lines and hides the toast.
    void QelShowHint(const QString &sHint, bool isErr, int showMSeconds);
    // Shows the current lines: opaque, drawn, timed from now.
    void QelShow();
    // Sizes the toast to its lines and draws the text picture.
    void DrawHintText();
    void SetAppActivate(bool appActivate);

    // Current opacity, 0 to 255.
    int AlphaBlendValue() const { return m_alpha; }
    // The text picture as last drawn.
    QImage HintPicture() const { return m_picture; }
    QWidget *Image1() const;
    TTimer *Timer1() const { return m_timer; }
    QColor FontColor() const { return m_fontColor; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tick();
    void setAlpha(int alpha);
    void startShowing();

    int m_showMs = 1500;
    int m_hideMs = 3000;
    TStringList m_lines;
    bool m_autoWidth = true;
    bool m_autoHeight = true;
    TColor m_backColor = clBtnFace;
    int m_minWidth = 302;
    int m_minHeight = 77;
    bool m_autoFree = true;
    bool m_autoActivate = false;
    int m_margin = 10;
    bool m_centreLines = false;
    qint64 m_start = 0;
    bool m_lastActive = true;
    int m_alpha = 255;
    QColor m_fontColor = Qt::black;
    QImage m_picture;
    QLabel *m_image = nullptr;
    TTimer *m_timer = nullptr;
};
