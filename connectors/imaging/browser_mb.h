#pragma once
// TQelBrowserMB: the base window of the picture sources. A picture request makes one,
// hands it the request (InitPacs), shows it modally over the host's main window with a
// caption bar of its own (qelShowModal) and, when the user confirmed with "确定", takes its
// answer (GetPacsResult). "确定" refuses, with a message box and the window left open, an
// answer that would not fit the host's output buffer (ANSI text and its zero in 2048 bytes).
//
// The answer names the chosen pictures: {"file0":"<path>",...,"file_Count":n}, in list order.
// Characters the ANSI code page cannot hold are written as \u escapes, so every path reaches
// the host whole.

#include "controls/skin/form_bar.h"

#include <QDialog>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <initializer_list>

class QAction;
class QIcon;
class QToolBar;
class TkivGroupbox;
class TkivImageSelect;

// The answer object for these files.
QString FilesToJson(const QStringList &files);
// Whether the text, in the ANSI code page with its terminating zero, fits the host's output
// buffer; bytes gets that size.
bool FitsConnectorOutput(const QString &text, qsizetype *bytes = nullptr);

class TQelBrowserMB : public QDialog
{
    Q_OBJECT
public:
    explicit TQelBrowserMB(QWidget *parent = nullptr);
    ~TQelBrowserMB() override;

    // The user confirmed; the window is closing.
    bool FSaved = false;
    bool FCloseIng = false;
    QAction *act_Config; // "设置", category "系统", disabled
    QAction *act_Close;  // "退出"
    QAction *act_Save;   // "确定"

    // Empty unless InitPacs lets the window show and the user confirms; then GetPacsResult.
    QString GetPacsPic(const QJsonObject &request);
    // Each source reads its request here; false keeps the window from showing.
    virtual bool InitPacs(const QJsonObject &request);
    virtual QString GetPacsResult();
    // The caption bar, the data module's style, centred on the main window; the modal result
    // (1 after "确定").
    virtual int qelShowModal(TWindowState wState);

    // The answer for the checked items of a thumbnail list.
    static QString SelectedFilesToJson(const TkivImageSelect *list);

    void act_SaveExecute();
    void act_CloseExecute();

protected:
    // Picture index of the data module's tool-bar pictures (pacs_dm.cpp); none without one.
    static QIcon ToolIcon(int index);
    // The tool bar "ToolBar1" of these actions, a null one standing for a separator: captions
    // under 24-pixel pictures.
    QToolBar *MakeToolBar(std::initializer_list<QAction *> actions);
    // The group box "拍照列表" (grpList) around the thumbnail list sis as the sources show it:
    // 128 x 128 with captions and check boxes, missing files skipped, a file listed once.
    TkivGroupbox *MakePictureList(TkivImageSelect *&list);

    void closeEvent(QCloseEvent *event) override;

private:
    void centreOnMainForm();
};
