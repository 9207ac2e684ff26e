/*
 * Implements the "生成SQL" form. initFm reads one template-store row by its id through the resource
 * SQL "sg"/"AppDetail", builds the row's script with AppDetailScript, and puts it in the editor.
 * "审核" passes the editor's current text, including the user's edits, to RunFreeSql. The row id
 * that initFm stores in m_rrid is the key of that run. The free-SQL right is tagged on both the
 * button and the action, so both ways of starting it are under the right.
 */
#include "modules/knowledge/kb_app_detail.h"

#include "controls/grids/edits/plain_edits.h"
#include "controls/skin/skinned_controls.h"
#include "core/sql/res_sql.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/knowledge/kb_sql.h"
#include "modules/knowledge/privilege_ids.h"
#include "platform/ado/ado_query.h"

#include <QLabel>

using namespace qel::knowledge;

TfKBAppDetailADD::TfKBAppDetailADD(QWidget *parent) : TQelForm(parent)
{
    setObjectName(QStringLiteral("fKBAppDetailADD"));
    setWindowTitle(QStringLiteral("生成SQL"));
    resize(720, 520);
    auto *caption = new QLabel(QStringLiteral("SQL："), this);
    caption->setGeometry(12, 12, 48, 20);
    edtrich = new TkivMemo(this);
    edtrich->setObjectName(QStringLiteral("edtrich"));
    edtrich->setGeometry(12, 36, 696, 420);
    edtrich->setLineWrapMode(QPlainTextEdit::NoWrap);
    edtrich->Loaded();
    btnVerify = new TkivBitBtn(this);
    btnVerify->setObjectName(QStringLiteral("btnVerify"));
    btnVerify->setText(QStringLiteral("审核"));
    btnVerify->setGeometry(528, 470, 80, 30);
    btnClose = new TkivBitBtn(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setText(QStringLiteral("退出"));
    btnClose->setGeometry(628, 470, 80, 30);
    // "审核" runs free SQL: the right is the button's and the action's.
    ac_Verify->setShortcut(QKeySequence());
    SetComponentTag(ac_Verify, ids::kFreeSql);
    SetComponentTag(btnVerify, ids::kFreeSql);
    ac_Verify->OnExecute = [this](QObject *) { ac_VerifyExecute(); };
    connect(btnVerify, &QPushButton::clicked, this, [this] { ac_Verify->Execute(btnVerify); });
    connect(btnClose, &QPushButton::clicked, this, [this] { act_Close->Execute(btnClose); });
    Loaded();
}

bool TfKBAppDetailADD::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    m_rrid = sValue.trimmed();
    // The editor is emptied first, so every failed return leaves it empty.
    edtrich->setText(QString());
    const QString gone = QStringLiteral("没找到可修改的记录,可能该记录己被删除,请刷新后再试");
    // A blank id gets the same hint as a row that has been deleted.
    if (m_rrid.isEmpty()) {
        ShowHintMessage(gone, true, 1500);
        return false;
    }
    TqelParam *session = GetQelParam();
    TDM *dm = GetDM();
    // Returns false with no hint when there is no data module or the resource SQL cannot be
    // selected.
    if (!dm || !session->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("AppDetail")))
        return false;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("ID"), m_rrid, qelStrQuoted);
    m_sql = res->getsql();
    if (m_sql.isEmpty() || !OpenSQL(m_sql, dm->qry1))
        return false;
    // The query ran but found no row, so the row is gone.
    if (dm->qry1->IsEmpty()) {
        ShowHintMessage(gone, true, 1500);
        return false;
    }
    QString script, error;
    // The script is built from the current row of qry1, and AppDetailScript's error text is shown
    // when that fails.
    if (!AppDetailScript(*res, dm->getFieldByName(QStringLiteral("appcode")),
                         dm->getFieldByName(QStringLiteral("code")),
                         dm->getFieldByName(QStringLiteral("name")),
                         dm->getFieldByName(QStringLiteral("content")), script, &error)) {
        ShowHintMessage(error, true, 1500);
        return false;
    }
    edtrich->setText(script);
    return true;
}

void TfKBAppDetailADD::ac_VerifyExecute()
{
    // The click does nothing when the lock reports Skipped.
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Verify);
    if (lock.Skipped())
        return;
    // m_rrid is passed as both key arguments of the run.
    RunFreeSql(this, edtrich->Text(), QStringLiteral("执行模板脚本"), m_rrid, m_rrid, QString());
}
