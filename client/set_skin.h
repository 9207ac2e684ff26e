#pragma once
// TfSetSkin: the skin chooser. Lists the packs of this program in the client's "skin"
// folder (one row per display name), previews the pictures a pack carries
// ("\skinImge\1.jpg" ...), and on selection writes the pack's file name to [mySkin]
// DefaultFile and asks the host to restart. Opened as a tab of the main window.
//
// ForEachFile: the client's recursive folder walk.

#include "framework/qel_form.h"

#include <QFileInfo>
#include <QPoint>
#include <functional>

class QGroupBox;
class QLabel;
class QScrollArea;
class TkivSkinData;
class TkivStatusBar;
class TStringGrid;
class TTimer;

// Visits every entry of folder matching mask (wildcards), "." and ".." excepted. A True
// answer stops the walk at a file and skips a directory; False enters a directory (its
// entries matched against the same mask), and the walk stops when that answers True. The
// result is the last callback answer (False without matches or callback). An empty folder
// means the program's folder. Symbolic links to folders are not entered, and the walk goes
// at most 32 folders deep.
using TForEachFileCallback =
    std::function<bool(const QFileInfo &entry, const QString &folder, bool isDirectory)>;
bool ForEachFile(const QString &folder, const QString &mask, const TForEachFileCallback &callback);

class TfSetSkin : public TQelForm
{
    Q_OBJECT
public:
    explicit TfSetSkin(QWidget *parent = nullptr, qint64 tag = 99);

    TStringGrid *SG = nullptr;
    QGroupBox *gbPreview = nullptr;
    QScrollArea *sbPreview = nullptr;
    QLabel *imgPreview = nullptr;
    TkivStatusBar *sbMain = nullptr;
    TkivSkinData *kivSkinData1;
    TTimer *tmrRestart;

    QString m_skinPath; // ends with "/"
    QStringList m_SkinFileList;
    int m_ImgIndex = 0;
    int m_ImgCount = 0;
    int m_imgSkinClickType = 0; // 0 none, 1 previous, 2 next
    QPoint m_downPoint;

    // Shuts the client down and starts it again (the host's); unset: nothing.
    std::function<void()> OnRestart;

    // Lists the packs and selects the row of the current pack.
    void FillList();
    // Shows the first preview picture of the current row.
    void SGClick();
    void ShowPicture(int index);
    // Stores the current row's pack and restarts (after 300 ms).
    void SelectSkin();

public slots:
    void reject() { close(); }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    bool openPack(const QString &fileName, QString &conf);
    void previewMouseMove(const QPoint &p);
};
