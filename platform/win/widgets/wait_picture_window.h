#pragma once
// The look of a wait window: a borderless window in the tooltip colours that stays on top
// without taking the focus, with an animated picture at the left and a text beside it.
// The in-process wait form and the wait program both show this.

#include <QWidget>

class QLabel;
class QMovie;

namespace qel::win
{

class TWaitPictureWindow : public QWidget
{
public:
    explicit TWaitPictureWindow(QWidget *parent = nullptr);
    // Loads an animated picture (GIF); false, and no picture, when it does not load.
    bool setPicture(const QString &file);
    void setText(const QString &text);
    QString text() const;
    // Centred on the work area of the primary screen; the animation runs while shown.
    void showCentred();
    void hideWindow();
    QLabel *pictureLabel() const { return m_picture; }
    QMovie *movie() const { return m_movie; }

private:
    QLabel *m_picture;
    QLabel *m_text;
    QMovie *m_movie = nullptr;
};

} // namespace qel::win
