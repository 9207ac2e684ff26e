#pragma once
// TfrRecord: the record navigator that report and settlement windows embed: four picture
// buttons (first, previous, next, last) that ask the owner, through OnQelRecord, to show
// record n of a count the owner reports back.

#include "framework/dm.h"

#include <QImage>
#include <QWidget>
#include <functional>

// A picture that acts as a button while enabled (hand cursor, click on release).
class TQelPictureButton : public QWidget
{
public:
    explicit TQelPictureButton(QWidget *parent = nullptr);
    std::function<void()> OnClick;
    void setPicture(const QImage &picture, const QString &name);
    const QImage &Picture() const { return m_picture; }
    QString PictureName() const { return m_name; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage m_picture;
    QString m_name;
};

class TfrRecord : public TFrame
{
public:
    // Shows record Index; sets iCount to the record count. The result is not used.
    using TOnQelRecord = std::function<bool(int Index, int &iCount)>;

    explicit TfrRecord(QWidget *parent = nullptr);

    TQelPictureButton *imgFirst, *imgPrevious, *imgNext, *imgLast;

    // Stores index and handler; with a handler the buttons show and, with isEvents, the
    // frame goes to record Index at once.
    void setIndex(int Index, TOnQelRecord AOnQelRecord, bool isEvents);
    int Index() const { return m_Index; }
    int Count() const { return m_iCount; }

private:
    void goTo(int i);
    void drawButtons();

    TOnQelRecord FOnQelRecord;
    int m_Index = 1;
    int m_iCount = 0;
};
