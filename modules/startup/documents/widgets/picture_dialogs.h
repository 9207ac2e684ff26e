#pragma once
// The picture dialogs of document pictures: the settings of a picture element
// (TfrmImageConfig), the paint window around the picture editing control (TfrmRVImageEdit)
// and the zoomable preview of a picture file (TfShowImage).
//
// TfrmImageConfig and TfrmRVImageEdit are created, shown modally and freed by their caller;
// TfShowImage frees itself when closed. The platform dialogs they open (files, colours, the
// rotation angle) go through std::function members a test can answer. Main thread only.

#include "framework/qel_form.h"
#include "platform/vcl/color.h"

#include <QDialog>
#include <QImage>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QScrollArea;
class QToolBar;
class TkivBitBtn;
class TkivCheckBox;
class TkivComboBox;
class TkivImage;
class TkivImageEdit;
class TkivLabeledEdit;
class TkivSpeedButton;
class TkivStatusBar;

// ---- settings of a picture element ----

class TfrmImageConfig : public QDialog
{
    Q_OBJECT
public:
    // The file dialog's filter, in the original's "caption|patterns" form.
    static const QString FileFilter;

    explicit TfrmImageConfig(QWidget *parent = nullptr);

    TkivLabeledEdit *sle_File = nullptr;
    TkivSpeedButton *kivSpeedButton1 = nullptr;
    TkivCheckBox *scb_AutoSize = nullptr;
    TkivLabeledEdit *sle_Width = nullptr;
    TkivLabeledEdit *sle_Height = nullptr;
    TkivComboBox *scbb_Scale = nullptr;
    TkivLabeledEdit *sle_IgnoreColor = nullptr;
    TkivCheckBox *scb_Border = nullptr;
    TkivBitBtn *kivBitBtn2 = nullptr; // OK
    TkivBitBtn *kivBitBtn1 = nullptr; // Cancel

    // The transparent colour the caller takes: the colour edit's background.
    TColor IgnoreColor() const;

    // Chooses a picture file starting in dir with current preset; empty: none chosen. Unset,
    // the platform file dialog opens.
    std::function<QString(const QString &dir, const QString &current, const QString &filter)>
        OnChooseFile;
    // Chooses a colour starting from color; false: cancelled. Unset, the colour dialog opens.
    std::function<bool(TColor &color)> OnChooseColor;

    void kivSpeedButton1Click();
    void sle_IgnoreColorDblClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void colorTextChanged();
};

// ---- the paint window ----

class TfrmRVImageEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRVImageEdit(QWidget *parent = nullptr);

    TkivStatusBar *StatusBar1 = nullptr;
    QScrollArea *ssb = nullptr;
    TkivImageEdit *simg = nullptr;
    QMenuBar *MainMenu1 = nullptr;

    // The menu item of a caption ("撤销", "放大", ...); nullptr when there is none.
    QAction *Action(const QString &caption) const;
    // Enables the items whose state depends on the picture ("撤销"), as opening a menu does.
    void UpdateActions();

    // Answers the file to open (empty: none). Unset, the platform file dialog opens.
    std::function<QString()> OnOpenPicture;
    // Asks for the rotation angle with its title, prompt and default; false: cancelled.
    // Unset, the platform input box opens.
    std::function<bool(const QString &title, const QString &prompt, QString &value)>
        OnInputQuery;

    // Runs a filter on the selection (the whole picture without one) with one undo step.
    void RunFilter(const std::function<void(QImage &bitmap)> &filter);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rotateAnyAngle();
    QList<QAction *> m_actions;
};

// ---- the preview ----

class TfShowImage : public TQelForm
{
    Q_OBJECT
public:
    static constexpr double MinZoom = 0.1;
    static constexpr double MaxZoom = 10.0;

    explicit TfShowImage(QWidget *parent = nullptr);

    QToolBar *ToolBar1 = nullptr;
    QScrollArea *sbx1 = nullptr;
    TkivImage *imgPic = nullptr;
    QAction *act_Orig = nullptr;   // "原图"
    QAction *act_ZoomIn = nullptr;  // "放大"
    QAction *act_ZoomOut = nullptr; // "缩小"
    QAction *act_Album = nullptr;   // "相册", no handler

    double AZoom() const { return m_zoom; }
    QString picFileName() const { return FpicFileName; }
    // A name under the program folder (absolute names, ".." and drive letters are refused:
    // nothing is shown).
    void setpicFileName(const QString &name);
    // A full path the caller has already resolved and confined (a file of the user's cache);
    // no program-folder lookup.
    void setpicFilePath(const QString &path);
    // Width and height as the picture control's plus 25, within the given maximum.
    void SetPreviewWH(int maxWidth, int maxHeight);
    // Shows without modality, above all other windows.
    void QelShow();
    // Limits z to MinZoom..MaxZoom and shows the picture at that zoom.
    void SetZoom(double z);

protected:
    bool event(QEvent *event) override;

private:
    void showPicture(const QString &path);

    double m_zoom = 1;
    QString FpicFileName;
    int FPicWidth = 0;
    int FPicHeight = 0;
};
