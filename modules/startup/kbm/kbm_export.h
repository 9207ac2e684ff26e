#pragma once
// TfKBMExport "模版打包": packs the checked receipt print styles and general reports of this
// installation into template packages (".rDB", one per template) under the program
// folder's "pack" (subfolders "票据" and "报表"), then sends that folder to the
// knowledge-base server through KBMCli, the download window's own connection.
//
// Call order: construct, set KBMCli (or leave it null: nothing is sent), show (modal; the
// first showing fills the tree), then ac_ExportExecute. The source rows come from the
// hospital's server through OpenSQL. Main thread only.

#include "framework/qel_form.h"
#include "platform/vcl/string_list.h"

class QLineEdit;
class QProgressBar;
class TkivTCPClient;
class TkivTreeView;
class TkivBitBtn;
class TADOQuery;
class TQelPack;

namespace qel::startup
{

class TfKBMExport : public TQelForm
{
    Q_OBJECT
public:
    explicit TfKBMExport(QWidget *parent = nullptr);

    TkivTCPClient *KBMCli = nullptr; // owned by the opener
    TStringList m_listError;
    // The program folder: "pack" and "reports" lie in it (tests point it elsewhere).
    QString m_sAppDir;

    QLineEdit *edtSearch = nullptr;
    TkivTreeView *TVTemplet = nullptr;
    QProgressBar *pb1 = nullptr;
    TkivBitBtn *btnExport = nullptr;
    TkivBitBtn *btnClose = nullptr;
    TQelAction *ac_Export = nullptr;

    // The tree's query (receipts under "PJ_1", general reports under "QEL_2").
    static QString TreeSql();
    // The app-detail id list of a report's master rows: the "|" items of detailidlist,
    // then of condition, trimmed, quoted, joined by ","; empty when there are none.
    static QString DetailIdList(const QStringList &detailIdLists, const QStringList &conditions);

    void FormShow();
    void ac_ExportExecute();
    void edtSearchKeyDown();
    // Files the last export sent (-1: nothing was sent) and what it reported.
    int LastSentCount() const { return m_lastSent; }
    QString LastHint() const { return m_lastHint; }

protected:
    void showEvent(QShowEvent *e) override;
    // F3 searches on from the selected node with the text of the search edit.
    bool FormKeyDown(QKeyEvent *e) override;

private:
    bool exportReceipt(const QString &id, const QString &folder);
    bool exportReport(const QString &code, const QString &name, const QString &folder);
    // Opens fileName + ".rDB" in folder and queues the t_sys_app_master rows of qry with
    // their template files; false, the reason listed, when that cannot be done.
    bool packMasterRows(TQelPack &pack, const QString &folder, const QString &fileName,
                        const QString &sql, const QString &condition, TADOQuery &qry);
    void hint(const QString &text, bool isErr);

    bool m_filled = false;
    int m_lastSent = -1;
    QString m_lastHint;
};

} // namespace qel::startup
