/*
 * Builds the skin-test dialog's widgets in the constructor. initFm then loads one order line: any
 * saved result goes into the radio group, memo and lot number, and the patient and drug details go
 * into the display grid. FunSave deletes and rewrites the line's record, reports success and
 * closes the dialog. The memo's context action fills the history grid with earlier results for the
 * same drug and pops it up under the drug edit. The viewport filter turns a double click there
 * into an appended memo line.
 */
#include "modules/inpatient/orders/nurse/skin_test_enter.h"

#include "controls/grids/edits/line_edits.h"
#include "controls/skin/display_grid.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/form_ex.h"
#include "modules/inpatient/orders/order_grid_routines.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/shared/baseforms/radio_group.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"

#include <QAction>
#include <QEvent>
#include <QMouseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using qel::inpatient::RowId;

TfmSkinTestEnter::TfmSkinTestEnter(QWidget *parent) : TfIhpBase(parent)
{
    setObjectName(QStringLiteral("fmSkinTestEnter"));
    setWindowTitle(QStringLiteral("皮试情况"));
    resize(600, 500);
    auto *grpPat = new QGroupBox(QStringLiteral("病人信息："), pnlClient);
    grpPat->setGeometry(8, 4, 584, 130);
    auto *pl = new QVBoxLayout(grpPat);
    DG = new TQelDisplayGrid(grpPat);
    DG->setObjectName(QStringLiteral("DG"));
    DG->setqeliCols(2);
    DG->setqeliHideCount(5);
    pl->addWidget(DG);
    auto *grpSkt = new QGroupBox(QStringLiteral("皮试信息:"), pnlClient);
    grpSkt->setGeometry(8, 140, 584, 250);
    edtDrug = new TkivLabeledEdit(grpSkt);
    edtDrug->setObjectName(QStringLiteral("edtDrug"));
    edtDrug->setQelCaption(QStringLiteral("药品名称："));
    edtDrug->setReadOnly(true);
    edtDrug->setGeometry(90, 22, 200, 22);
    edtSpec = new TkivLabeledEdit(grpSkt);
    edtSpec->setObjectName(QStringLiteral("edtSpec"));
    edtSpec->setQelCaption(QStringLiteral("药品规格："));
    edtSpec->setReadOnly(true);
    edtSpec->setGeometry(380, 22, 190, 22);
    rgResult = new TkivRadioGroup(grpSkt);
    rgResult->setObjectName(QStringLiteral("rgResult"));
    rgResult->setCaption(QStringLiteral("皮试结果："));
    rgResult->setItems({QStringLiteral("阴性"), QStringLiteral("阳性")});
    rgResult->setColumns(2);
    rgResult->setGeometry(16, 52, 554, 44);
    auto *lblMemo = new QLabel(QStringLiteral("皮试情况："), grpSkt);
    lblMemo->setGeometry(16, 104, 70, 20);
    mmoResult = new QPlainTextEdit(grpSkt);
    mmoResult->setObjectName(QStringLiteral("mmoResult"));
    mmoResult->setGeometry(90, 104, 480, 100);
    mmoResult->setContextMenuPolicy(Qt::ActionsContextMenu);
    acHistory = new QAction(QStringLiteral("历史记录"), mmoResult);
    mmoResult->addAction(acHistory);
    edtLotNo = new TkivLabeledEdit(grpSkt);
    edtLotNo->setObjectName(QStringLiteral("edtLotNo"));
    edtLotNo->setQelCaption(QStringLiteral("皮试批号："));
    edtLotNo->setGeometry(90, 214, 200, 22);
    for (TkivLabeledEdit *e : {edtDrug, edtSpec, edtLotNo}) {
        e->setLabelPosition(lpLeft);
        e->Loaded();
    }

    // Parented to the dialog but hidden; ShowHistory hands it to the form's pop-up under the drug
    // edit.
    pnlHistory = new QWidget(this);
    pnlHistory->setObjectName(QStringLiteral("pnlHistory"));
    pnlHistory->resize(300, 180);
    auto *hl = new QVBoxLayout(pnlHistory);
    hl->setContentsMargins(0, 0, 0, 0);
    SGHistory = new TkivInputGrid(pnlHistory);
    SGHistory->setObjectName(QStringLiteral("SGHistory"));
    SGHistory->setQelEdit(false);
    SGHistory->setToolTip(QStringLiteral("双击调用历史皮试记录"));
    SGHistory->Loaded();
    hl->addWidget(SGHistory);
    pnlHistory->hide();
    // The filter sits on the viewport because a scroll area's mouse events arrive there;
    // eventFilter takes the double clicks.
    SGHistory->viewport()->installEventFilter(this);

    SB->show();
    SB->setPanelText(0, QStringLiteral("  右击皮试情况可以查看调用该药品的历史皮试记录"));
    SB->setPanelText(1, QStringLiteral("Ctrl+S 保存, ESC 退出"));
    connect(acHistory, &QAction::triggered, this, [this] { ShowHistory(); });
    // Save goes through the form's action; initFm enables that action only in entering mode.
    act_Save->OnExecute = [this](QObject *) { FunSave(); };
    FormCreate();
}

bool TfmSkinTestEnter::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TfIhpBase::initFm(iOpt, sValue, iPrivilegeID);
    // RowId rejects an empty or non-numeric id. The stored id is rendered again from the parsed
    // number, so both SQL parameters and the save use that form.
    const auto line = RowId(sValue);
    if (!line)
        return false;
    m_iOpt = iOpt;
    m_sAdvDetailID = QString::number(*line);
    // Defaults for a line with no saved record: negative result, empty memo and empty lot number.
    rgResult->setItemIndex(0);
    mmoResult->clear();
    edtLotNo->clear();
    SetControlFocus(mmoResult);
    TqelParam *session = GetQelParam();
    TADOQuery q;
    // Each query first selects its stored SQL by app code, then binds the line id as a quoted
    // parameter. An unknown code, empty SQL or failed open returns false with the fields already
    // reset.
    if (!session->setSqlAppCode(QStringLiteral("fm"), QStringLiteral("fIhpNurSkinTestResult")))
        return false;
    session->qelResSql()->AddParam(QStringLiteral("advDtlID"), m_sAdvDetailID, qelStrQuoted);
    QString sql = session->qelResSql()->getsql();
    if (sql.isEmpty() || !OpenSQL(sql, &q))
        return false;
    if (!q.IsEmpty()) {
        const auto field = [&q](const char *name) {
            TField *f = q.FieldByName(QLatin1String(name));
            return f ? f->AsString() : QString();
        };
        // Only a state of "1" selects 阳性; any other text, or a missing field, selects 阴性.
        rgResult->setItemIndex(field("state").trimmed() == QStringLiteral("1") ? 1 : 0);
        mmoResult->setPlainText(field("result"));
        edtLotNo->setText(field("lotno"));
    }
    // Only mode kEnter enables result, memo, lot number and save; kView or any other mode leaves
    // them disabled.
    const bool entering = iOpt == kEnter;
    for (QWidget *w : {static_cast<QWidget *>(rgResult), static_cast<QWidget *>(mmoResult),
                       static_cast<QWidget *>(edtLotNo)})
        w->setEnabled(entering);
    act_Save->setEnabled(entering);

    if (!session->setSqlAppCode(QStringLiteral("fm"), QStringLiteral("fIhpNurSkinTest")))
        return false;
    session->qelResSql()->AddParam(QStringLiteral("advDtlID"), m_sAdvDetailID, qelStrQuoted);
    sql = session->qelResSql()->getsql();
    TADOQuery panel;
    if (sql.isEmpty() || !OpenSQL(sql, &panel))
        return false;
    // Drug name and spec are read from the display grid's data set, so they can only be filled
    // after LoadData.
    DG->LoadData(&panel, true);
    DG->refreshData();
    edtDrug->setText(DG->QelDataSet().getValue(QStringLiteral("dicname")));
    edtSpec->setText(DG->QelDataSet().getValue(QStringLiteral("speccode")));
    pnlHistory->hide();
    // The history grid's columns load on the first init only; later calls return early because the
    // dictionary is already loaded.
    qel::inpatient::OpenGridDictByAppEnv(SGHistory, QStringLiteral("fNurSktLog"));
    return true;
}

bool TfmSkinTestEnter::FunSave()
{
    // Refuses outside entering mode even when called directly.
    if (m_iOpt != kEnter)
        return false;
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    TAppPara *para = GetAppPara();
    const auto line = RowId(m_sAdvDetailID);
    if (!para || !line)
        return false;
    const auto drug = RowId(DG->QelDataSet().getValue(QStringLiteral("itemid")));
    const auto patient = RowId(DG->QelDataSet().getValue(QStringLiteral("patientid")));
    // A missing or non-numeric operator id is written as 0, as are missing drug and patient ids.
    const QString opter = QString::number(RowId(GetQelParam()->m_opterID).value_or(0));
    // One timestamp serves as both execute time and operation time.
    const QString when = SqlQuoted(Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    const QString lineId = QString::number(*line);
    // Replaced in one transaction: a failed insert keeps the old record.
    TStringList sql;
    // The delete is limited to type 1, the same type the insert writes, so records of other types
    // for the line remain.
    sql.Add(QStringLiteral("delete t_cli_skintest_record where rdid = ") + lineId +
            QStringLiteral(" and type = 1"));
    // The new row id comes from the app's key generator. Memo and lot number go through SqlQuoted,
    // and state is 1 only for the second radio item.
    sql.Add(QStringLiteral("insert into t_cli_skintest_record(id, type, drugid, patientid, rdid, "
                           "state, result, lotno, executorid, executetime, opterid, opttime) "
                           "values (") +
            QString::number(para->GetKeyID()) + QStringLiteral(", 1, ") +
            QString::number(drug.value_or(0)) + QStringLiteral(", ") +
            QString::number(patient.value_or(0)) + QStringLiteral(", ") + lineId +
            QStringLiteral(", ") + QString::number(rgResult->ItemIndex() == 1 ? 1 : 0) +
            QStringLiteral(", ") + SqlQuoted(mmoResult->toPlainText()) + QStringLiteral(", ") +
            SqlQuoted(edtLotNo->text().trimmed()) + QStringLiteral(", ") + opter +
            QStringLiteral(", ") + when + QStringLiteral(", ") + opter + QStringLiteral(", ") +
            when + QLatin1Char(')'));
    if (!TransSQL(sql))
        return false;
    // The patient name from the display grid heads the hint and the log text.
    const QString text =
        DG->QelDataSet().getValue(QStringLiteral("姓    名")) + QStringLiteral("皮试结果保存成功");
    ShowHintMessage(text, false, 1500);
    SetLogByDB(text, lineId);
    m_isOK = true;
    // Modal result 1 and m_isOK report success to the caller; close() runs only when the dialog is
    // visible.
    setModalResult(1);
    if (isVisible())
        close();
    return true;
}

void TfmSkinTestEnter::ShowHistory()
{
    const auto drug = RowId(DG->QelDataSet().getValue(QStringLiteral("itemid")));
    // Without a drug id there is no history to list and nothing pops up.
    if (!drug)
        return;
    SetControlFocus(SGHistory);
    // The statement is built only from the parsed drug number, and distinct folds identical
    // earlier results into one row.
    SGHistory->OpenData(QStringLiteral("select distinct result  from   t_cli_skintest_record "
                                       "where drugid =") +
                            QString::number(*drug),
                        true);
    // The history panel is presented under the drug edit.
    QelFormEx1->PopupPanel(pnlHistory, edtDrug);
}

void TfmSkinTestEnter::TakeHistoryRow(int row)
{
    // Rows below 1 and past the grid's row count are ignored, which covers double clicks on the
    // header or outside the data.
    if (row < 1 || row >= SGHistory->RowCount())
        return;
    const QString result = SGHistory->GetValue(QStringLiteral("result"), QString(), row);
    if (result.isEmpty())
        return;
    // Appended as a new paragraph, so text already in the memo is kept.
    mmoResult->appendPlainText(result);
}

bool TfmSkinTestEnter::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == SGHistory->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        const QPoint at = static_cast<QMouseEvent *>(e)->position().toPoint();
        TakeHistoryRow(SGHistory->MouseCoord(at.x(), at.y()).Y);
        // Consumed so the grid does not handle the same double click as well.
        return true;
    }
    return TfIhpBase::eventFilter(watched, e);
}
