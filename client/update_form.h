#pragma once
// TfUpdateForm: the progress window of the automatic update. The TCP client hands it the
// files newer on the server (remote and local names, sizes, times); "升级" downloads them
// one by one with a progress bar through the client's checked update download (MD5,
// signed manifest for code, all put in place together or none), "取消" closes with the
// cancel result. The client's read progress reaches it through SetProgress. Frees itself
// on closing. Main thread only.

#include "framework/qel_form.h"
#include "platform/vcl/string_list.h"

#include <QDialog>
#include <QPointer>

class QProgressBar;
class QPushButton;
class TkivInputGrid;
class TkivTCPClient;

class TfUpdateForm : public QDialog
{
    Q_OBJECT
public:
    TfUpdateForm(TkivTCPClient *client, const TStringList &RFiles, const TStringList &LFiles,
                 const TStringList &Sizes, const TStringList &Times, QWidget *parent = nullptr);
    ~TfUpdateForm() override;

    TkivInputGrid *sg = nullptr;
    QProgressBar *pb = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;
    QPointer<TkivTCPClient> FTCPClient;
    TStringList RFileList, LFileList, RSizeList, RTimeList;
    int AIndex = 0;
    // Why the last download run put nothing in place (the client's LastError), empty
    // when the files were installed.
    QString LastError;

    // "升级": downloads and installs the files; closes with the OK result.
    void btnOKClick();
    // The row being downloaded (index from 0) and its read progress in percent.
    void SetIndex(int index);
    void SetProgress(int percent);
    int RowCount() const;
    QString Cell(const QString &field, int row) const;
};
