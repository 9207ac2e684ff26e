/*
 * TfmAnnul is the cancellation window: the constructor lays out the stay summary grid, the reason
 * box and the red hint, and initFm fills the grid for the stay id it is given. The save runs in a
 * fixed order: a confirmation, then p_Ihp_CheckStopIhp on its own, then the list from
 * CancelStatements in one TransSQL call. The reason is taken from kivMemo only at save time. Only
 * a successful transaction sets m_isOK and closes the window with modal result 1.
 */
#include "modules/inpatient/registration/annul.h"

#include "controls/skin/display_grid.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/form_ex.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/inpatient/registration/stay_summary.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/string_list.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace qel::inpatient;

namespace
{
// The 50-character cap is enforced only by the textChanged handler below; the control itself
// accepts any length.
const int kReasonMax = 50;
}

TfmAnnul::TfmAnnul(QWidget *parent) : TfIhpBase(parent)
{
    setObjectName(QStringLiteral("fmAnnul"));
    setWindowTitle(QStringLiteral("住院撤销"));
    auto *layout = new QVBoxLayout(pnlClient);
    DG = new TQelDisplayGrid(pnlClient);
    DG->setObjectName(QStringLiteral("DG"));
    DG->setqeliCols(3);
    DG->setqeliHideCount(9);
    DG->setQeliCaptionWidth(70);
    DG->setQeliValueWidth(110);
    DG->setQelValueFontColor(clBlue);
    DG->setMinimumHeight(110);
    layout->addWidget(DG);
    layout->addWidget(new QLabel(QStringLiteral("撤销原因："), pnlClient));
    kivMemo = new QPlainTextEdit(pnlClient);
    kivMemo->setObjectName(QStringLiteral("kivMemo"));
    kivMemo->setMaximumHeight(80);
    // Text typed or pasted beyond the cap is cut, so 60 pasted characters keep the first 50. The
    // blocker stops setPlainText from re-entering this handler, and the cursor is moved to the end
    // because setPlainText leaves it at the start.
    connect(kivMemo, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = kivMemo->toPlainText();
        if (t.size() > kReasonMax) {
            const QSignalBlocker block(kivMemo);
            kivMemo->setPlainText(t.left(kReasonMax));
            kivMemo->moveCursor(QTextCursor::End);
        }
    });
    layout->addWidget(kivMemo);
    lblHint =
        new QLabel(QStringLiteral("撤销提示：\r\n    1.撤销将停用该病人的住院信息，请慎重执行。\r\n"
                                  "    2.已经申请出院开过处方的病人，召回之后无法再撤销。"),
                   pnlClient);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setStyleSheet(QStringLiteral("color: red"));
    layout->addWidget(lblHint);
    layout->addStretch(1);
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    // Reload does nothing: the summary is loaded once, by initFm.
    ac_Reload->OnExecute = [](QObject *) {};
    FormCreate();
}

bool TfmAnnul::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TfIhpBase::initFm(iOpt, sValue, iPrivilegeID);
    m_sInid = sValue.trimmed();
    // A value that is no integer makes initFm return false without running any query.
    const auto id = RowId(m_sInid);
    TADOQuery q;
    return id && LoadStaySummary(this, DG, *id, q);
}

void TfmAnnul::showEvent(QShowEvent *e)
{
    TfIhpBase::showEvent(e);
    kivMemo->setFocus();
}

QStringList TfmAnnul::CancelStatements(const QString &reason) const
{
    const auto id = RowId(m_sInid);
    if (!id)
        return {};
    const QString inid = QString::number(*id);
    TAppPara *para = GetAppPara();
    QStringList sqls;
    // The check is repeated inside the transaction, so a stay changed between the first check and
    // the write fails the whole list.
    sqls << QStringLiteral("exec p_Ihp_CheckStopIhp ") + inid + QStringLiteral(", 0");
    sqls << QStringLiteral("update T_Ihp_Inhospital set state = 5 where id=") + inid +
                QStringLiteral(" and state not in (4, 5)");
    // The log id is 0 when there is no application parameter object, and the operator is 0 when
    // the session's operator id is no integer.
    sqls << QStringLiteral("insert into t_Ihp_Inchange_Log(id, inid, type, memo, digest, opterid) "
                           "values (") +
                QString::number(para ? para->GetKeyID() : 0) + QStringLiteral(", ") + inid +
                QStringLiteral(", '6', '住院信息停用', ") + SqlQuoted(reason) +
                QStringLiteral(", ") +
                QString::number(RowId(GetQelParam()->m_opterID).value_or(0)) + QLatin1Char(')');
    // The bed named in the summary is freed only while it still holds this stay.
    if (const auto bed = RowId(DG->QelDataSet().getValue(QStringLiteral("bedid"))))
        sqls << QStringLiteral("update T_Ihp_Bed set state=0,inid=null where id=") +
                    QString::number(*bed) + QStringLiteral(" and inid=") + inid;
    return sqls;
}

void TfmAnnul::act_SaveExecute()
{
    // The lock keeps a second trigger from running the save while one is still in progress.
    if (!act_Save->isEnabled())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return;
    TAppPara *para = GetAppPara();
    // A missing parameter object counts as a No answer.
    if (!para || para->qelMessageBox(
                     QStringLiteral("撤销将停用该病人的住院登记信息，无法恢复\r是否确认撤销？"),
                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const auto id = RowId(m_sInid);
    if (!id)
        return;
    // The check runs before any statement is built, so a refusal stops the save with no write.
    if (!exeCommProc(QStringLiteral("exec p_Ihp_CheckStopIhp ") + QString::number(*id) +
                         QStringLiteral(" , 0 "),
                     false))
        return;
    const QStringList sqls = CancelStatements(kivMemo->toPlainText().trimmed());
    TStringList list;
    for (const QString &s : sqls)
        list.Add(s);
    if (!TransSQL(list)) {
        ShowHintMessage(QStringLiteral("执行病人撤消出错"), true, 1500);
        return;
    }
    // The name is read by the grid's caption key, padding spaces included, and is used only in the
    // hint and the log.
    const QString name = DG->QelDataSet().getValue(QStringLiteral("姓    名")).trimmed();
    m_isOK = true;
    ShowHintMessage(QStringLiteral("【") + name + QStringLiteral("】") +
                        QStringLiteral("撤销住院成功"),
                    false, 1500);
    SetLogByDB(name + QStringLiteral("撤销住院成功"), QString::number(*id));
    setModalResult(1);
}
