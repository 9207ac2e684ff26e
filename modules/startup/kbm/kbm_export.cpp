/*
 * Runs the template-export window: a search row, a checkable tree of receipt print styles and
 * general reports, a progress bar, and export and close buttons. The first showing fills the tree
 * from TreeSql. The export action sorts the checked nodes by their parent group. It packs each
 * template into its own ".rDB" package through TQelPack: the master rows, the template files from
 * the program's "reports" folder and, for reports, the app-detail rows. Failures go into
 * m_listError. The pack folder is then sent through KBMCli when one is set. A query that cannot be
 * opened ends its loop early, while packing errors are only listed.
 */
#include "modules/startup/kbm/kbm_export.h"

#include "controls/grids/trees/tree_view.h"
#include "controls/skin/skinned_controls.h"
#include "core/session/qel_param.h"
#include "core/transport/tcp_client.h"
#include "modules/startup/kbm/qel_pack.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/safe_path.h"
#include "platform/vcl/sysutils.h"

#include <QDir>
#include <algorithm>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

namespace qel::startup
{

namespace
{
// The parent ids that TreeSql gives the receipt and report leaves. ac_ExportExecute sorts checked
// nodes by comparing against these, so each must equal its literal in TreeSql.
const QString kKbmReceiptGroup = QStringLiteral("PJ_1");
const QString kKbmReportGroup = QStringLiteral("QEL_2");

// An empty m_sAppDir means the program folder; both the "pack" and "reports" folders are taken
// from the result.
QString kbmAppDir(const QString &dir)
{
    return dir.isEmpty() ? qel::path::ProgramDir() : dir;
}

// The items of one "|" list, trimmed, empty ones dropped, as quoted literals.
void kbmAppendIds(const QString &list, QStringList &out)
{
    // Example: " a| |b " splits into " a", " ", "b ", trims to a, empty and b, and appends only
    // the quoted a and b.
    for (const QString &item : list.split(QLatin1Char('|'))) {
        const QString id = item.trimmed();
        if (!id.isEmpty())
            out << QuotedStr(id);
    }
}
} // namespace

TfKBMExport::TfKBMExport(QWidget *parent) : TQelForm(parent)
{
    setObjectName(QStringLiteral("fKBMExport"));
    setWindowTitle(QStringLiteral("模版打包"));
    resize(420, 560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);

    auto *searchRow = new QHBoxLayout;
    auto *searchLabel = new QLabel(QStringLiteral("检索："), this);
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setToolTip(QStringLiteral("输入完成回车检索，F3检索下一个"));
    searchLabel->setBuddy(edtSearch);
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(edtSearch, 1);
    layout->addLayout(searchRow);
    connect(edtSearch, &QLineEdit::returnPressed, this, [this] { edtSearchKeyDown(); });

    TVTemplet = new TkivTreeView(this);
    TVTemplet->setObjectName(QStringLiteral("TVTemplet"));
    // These names and root id match TreeSql: the two group rows have pid '0', the root id, so they
    // sit under the root and the templates sit under them.
    TVTemplet->setQelIDName(QStringLiteral("ID"));
    TVTemplet->setQelParentName(QStringLiteral("PID"));
    TVTemplet->setQelTextName(QStringLiteral("Name"));
    TVTemplet->setQelRootName(QStringLiteral("所有模板"));
    TVTemplet->setQelRootID(QStringLiteral("0"));
    // With child auto-check, checking a group checks all its templates. The export reads only
    // nodes whose PID is a group id, so group nodes themselves add nothing.
    TVTemplet->setQelCheckBox(true);
    TVTemplet->setQelAutoCheckChild(true);
    TVTemplet->OnQelOpenData = [this](QObject *, TADOQuery *q) { return OpenSQL(q->SQL(), q); };
    TVTemplet->Loaded();
    layout->addWidget(TVTemplet, 1);

    auto *progressRow = new QHBoxLayout;
    progressRow->addWidget(new QLabel(QStringLiteral("导出进度："), this));
    pb1 = new QProgressBar(this);
    pb1->setObjectName(QStringLiteral("pb1"));
    // A 0..1 range shows an empty bar, while Qt draws a busy indicator for 0..0; the export also
    // keeps the maximum at 1 or more.
    pb1->setRange(0, 1);
    pb1->setValue(0);
    progressRow->addWidget(pb1, 1);
    layout->addLayout(progressRow);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    ac_Export = new TQelAction(QStringLiteral("ac_Export"), QStringLiteral("导出"), QKeySequence(),
                               this);
    ac_Export->setWrites(false);
    ac_Export->OnExecute = [this](QObject *) { ac_ExportExecute(); };
    btnExport = new TkivBitBtn(this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnExport->setText(QStringLiteral("导出"));
    connect(btnExport, &QPushButton::clicked, this, [this] { ac_Export->Execute(btnExport); });
    bottom->addWidget(btnExport);
    btnClose = new TkivBitBtn(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setText(QStringLiteral("关闭"));
    connect(btnClose, &QPushButton::clicked, this, [this] { act_Close->Execute(btnClose); });
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);
}

QString TfKBMExport::TreeSql()
{
    // Four receipt print styles are fixed by their app-master ids. Reports are every privilege
    // with type 1 and rifelyflag 1, with code converted to varchar so every union branch yields a
    // string id.
    const QStringList receipts{QuotedStr(QStringLiteral("TfRecipeView2Print2_fr3")),
                               QuotedStr(QStringLiteral("TfRecipeView2Print_fr3")),
                               QuotedStr(QStringLiteral("IhpOutPrint_fr3")),
                               QuotedStr(QStringLiteral("IhpOutPrint2_fr3"))};
    return QStringLiteral(" select t_sys_app_master.id,name,'PJ_1' pid,0 type  from "
                          "t_sys_app_master where ") +
           QStringLiteral("id in ") + QLatin1Char('(') + receipts.join(QLatin1Char(',')) +
           QLatin1Char(')') + QStringLiteral(" union all ") +
           QStringLiteral(" select 'PJ_1' id,'所有票据', '0' pid,0 type ") +
           QStringLiteral(" union all ") +
           QStringLiteral(" select convert(varchar(100),code) id,name,'QEL_2' pid,0 type  from  "
                          "T_Sys_Privilege where type = 1 and rifelyflag = 1 ") +
           QStringLiteral(" union all ") +
           QStringLiteral(" select 'QEL_2' id,'所有报表', '0' pid,0 type ");
}

QString TfKBMExport::DetailIdList(const QStringList &detailIdLists, const QStringList &conditions)
{
    // Example: detailIdLists {"12|13"} and conditions {"13"} give '12','13','13'. Duplicates are
    // kept, and the order follows the inputs.
    QStringList ids;
    for (const QString &list : detailIdLists)
        kbmAppendIds(list, ids);
    for (const QString &list : conditions)
        kbmAppendIds(list, ids);
    return ids.join(QLatin1Char(','));
}

void TfKBMExport::showEvent(QShowEvent *e)
{
    TQelForm::showEvent(e);
    // Only the first showing fills the tree, so hiding and showing the window again keeps the
    // user's checks.
    if (!m_filled) {
        m_filled = true;
        FormShow();
    }
}

void TfKBMExport::FormShow()
{
    TVTemplet->OpenData(TreeSql());
    if (TTreeNode *first = TVTemplet->GetFirstNode())
        TVTemplet->setSelected(first);
}

void TfKBMExport::edtSearchKeyDown()
{
    const QString text = edtSearch->text();
    // An empty edit only moves focus to the tree.
    if (!text.isEmpty())
        TVTemplet->SearchTVName(text, QStringLiteral("name"));
    TVTemplet->setFocus();
}

bool TfKBMExport::FormKeyDown(QKeyEvent *e)
{
    // Only F3 without modifiers is taken here; Shift+F3 and every other key go to the base form.
    if (e->key() == Qt::Key_F3 && e->modifiers() == Qt::NoModifier) {
        edtSearchKeyDown();
        return true;
    }
    return TQelForm::FormKeyDown(e);
}

void TfKBMExport::hint(const QString &text, bool isErr)
{
    // Kept for LastHint.
    m_lastHint = text;
    ShowHintMessage(text, isErr, 1500);
}

bool TfKBMExport::packMasterRows(TQelPack &pack, const QString &folder, const QString &fileName,
                                 const QString &sql, const QString &condition, TADOQuery &qry)
{
    // bClear is true, so a package already in the folder under this name has both its tables
    // dropped and recreated. Whichever step fails first lists its reason once, and the later steps
    // are skipped.
    if (!pack.PackInit(folder, fileName + QStringLiteral(".rDB"),
                       QDir(kbmAppDir(m_sAppDir)).filePath(QStringLiteral("reports")), true) ||
        !pack.GetInsertSql(sql, QStringLiteral("t_sys_app_master"), condition, qry) ||
        !pack.InsertFile(qry, QStringLiteral("printname"))) {
        m_listError.Add(pack.LastError());
        return false;
    }
    return true;
}

bool TfKBMExport::exportReceipt(const QString &id, const QString &folder)
{
    // Answers false only when the query cannot be opened, which stops the receipt loop. An empty
    // result or an unusable name still counts as handled.
    const QString condition = QStringLiteral("id = ") + QuotedStr(id);
    const QString sql = QStringLiteral(" select appCode ,code ,name, printname, dictpcode, "
                                       "detailpcode,  detailidlist,condition from "
                                       "t_sys_app_master where ") +
                        condition;
    TADOQuery qry;
    if (!OpenSQL(sql, &qry))
        return false;
    if (qry.IsEmpty())
        return true;
    // StoredBaseName keeps the last path part and refuses names that cannot be file names: "a/b"
    // becomes "b", and "..." is refused.
    const QString name = TQelPack::StoredBaseName(qry.FieldByName(QStringLiteral("name"))
                                                      ? qry.FieldByName(QStringLiteral("name"))
                                                            ->AsString()
                                                      : QString());
    if (name.isEmpty()) {
        m_listError.Add(QStringLiteral("票据【") + id + QStringLiteral("】的名称不能作为文件名"));
        return true;
    }
    TQelPack pack;
    // Pack runs only when the master rows were queued; a failing packMasterRows has already listed
    // its own error.
    if (packMasterRows(pack, folder, name, sql, condition, qry) && !pack.Pack())
        m_listError.Add(pack.LastError());
    return true;
}

bool TfKBMExport::exportReport(const QString &code, const QString &name, const QString &folder)
{
    // code is the tree node's ID, a privilege code. Every master row whose appcode equals it goes
    // into one package named after the node's text.
    const QString condition = QStringLiteral("appcode = ") + QuotedStr(code);
    const QString sql = QStringLiteral("select appcode,dictpcode,detailpcode,name,printname,"
                                       "detailidlist,code,condition from T_Sys_App_Master where ") +
                        condition;
    TADOQuery qry;
    if (!OpenSQL(sql, &qry))
        return false;
    if (qry.IsEmpty())
        return true;
    const QString fileName = TQelPack::StoredBaseName(name);
    if (fileName.isEmpty()) {
        m_listError.Add(QStringLiteral("报表【") + code + QStringLiteral("】的名称不能作为文件名"));
        return true;
    }
    TQelPack pack;
    // Returns true so the remaining reports still run; the reason is already listed.
    if (!packMasterRows(pack, folder, fileName, sql, condition, qry))
        return true;
    QStringList idLists;
    QStringList conditions;
    // Every master row adds its detailidlist and condition. This loop starts from First, wherever
    // packMasterRows left the cursor.
    for (qry.First(); !qry.Eof(); qry.Next()) {
        idLists << qry.FieldByName(QStringLiteral("detailidlist"))->AsString();
        conditions << qry.FieldByName(QStringLiteral("condition"))->AsString();
    }
    // A report without app-detail ids is still packed with its master rows and files: the
    // query "id in ()" would fail and, as it once did, end the remaining reports.
    const QString ids = DetailIdList(idLists, conditions);
    if (!ids.isEmpty()) {
        const QString detailCondition = QStringLiteral("id in (") + ids + QLatin1Char(')');
        const QString detailSql = QStringLiteral("select  name,content,orderno,type,code,appcode "
                                                 "from t_sys_app_detail where ") +
                                  detailCondition;
        TADOQuery detail;
        // When the detail query fails, the master rows already queued are still written, and false
        // ends the report loop.
        if (!OpenSQL(detailSql, &detail)) {
            pack.Pack();
            return false;
        }
        if (!pack.GetInsertSql(detailSql, QStringLiteral("t_sys_app_detail"), detailCondition,
                               detail))
            m_listError.Add(pack.LastError());
    }
    if (!pack.Pack())
        m_listError.Add(pack.LastError());
    return true;
}

void TfKBMExport::ac_ExportExecute()
{
    // Reset on each run, so m_listError and LastSentCount describe only this export.
    m_listError.Clear();
    m_lastSent = -1;
    const QString packDir = QDir(kbmAppDir(m_sAppDir)).filePath(QStringLiteral("pack"));
    // The whole pack folder is removed first, so packages from earlier exports are never sent with
    // this one.
    QDir(packDir).removeRecursively();
    const QString receiptDir = QDir(packDir).filePath(QStringLiteral("票据"));
    const QString reportDir = QDir(packDir).filePath(QStringLiteral("报表"));
    QDir().mkpath(receiptDir);
    QDir().mkpath(reportDir);

    QStringList receipts;
    QList<QPair<QString, QString>> reports;
    // Only checked nodes under one of the two groups are collected. Receipts keep their id;
    // reports keep their id and displayed name.
    for (int i = 0; i < TVTemplet->NodeCount(); ++i) {
        TTreeNode *node = TVTemplet->Node(i);
        if (!node || !TVTemplet->GetNodeChecked(node))
            continue;
        const QString pid = TVTemplet->GetValue(node, QStringLiteral("PID"));
        const QString id = TVTemplet->GetValue(node, QStringLiteral("ID"));
        if (pid == kKbmReceiptGroup)
            receipts << id;
        else if (pid == kKbmReportGroup)
            reports.append({id, TVTemplet->GetValue(node, QStringLiteral("Name"))});
    }
    // total counts checked templates, not packages written: a template whose query returns no
    // rows, or whose name is refused, writes no file.
    const int total = int(receipts.size() + reports.size());
    pb1->setRange(0, std::max(total, 1));
    pb1->setValue(0);
    for (const QString &id : receipts) {
        // Advanced before each export, so after a break the bar stops at the template that failed.
        pb1->setValue(pb1->value() + 1);
        if (!exportReceipt(id, receiptDir))
            break;
    }
    for (const auto &report : reports) {
        pb1->setValue(pb1->value() + 1);
        if (!exportReport(report.first, report.second, reportDir))
            break;
    }
    if (!KBMCli) {
        hint(QStringLiteral("导出成功"), false);
        return;
    }
    TqelParam *session = GetQelParam();
    // Without a session, the remote folder ends in an empty hospital name.
    const QString hospital = session ? session->m_sHospitalName : QString();
    m_lastSent = KBMCli->PutDir(packDir, QStringLiteral("KBM\\模版信息\\") + hospital, true, true);
    // Example: 5 templates checked and 3 files sent gives the error hint ending in "3|5". Success
    // needs the two numbers to be equal.
    if (m_lastSent == total)
        hint(QStringLiteral("导出成功"), false);
    else
        hint(QStringLiteral("发送到知识库模版文件不完全(") + QString::number(m_lastSent) +
                 QLatin1Char('|') + QString::number(total),
             true);
}

} // namespace qel::startup
