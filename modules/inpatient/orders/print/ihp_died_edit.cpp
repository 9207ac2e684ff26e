/*
 * A death-registration dialog and a diagnosis browser window. The dialog loads the stay's patient
 * text through LoadPatientEdit, then reads the stay's existing death record. On save it either
 * updates that record by id and stay, or inserts one only if the stay has none. Both paths go
 * through ExecGuarded expecting one row, so a record added or changed elsewhere in the meantime
 * makes the save refuse. SetPatInfo, run by initFm or Reload, fills the four id fields that the
 * save reads. The diagnosis view only builds its layout of tabs, ward box, search controls and two
 * grids.
 */
#include "modules/inpatient/orders/print/ihp_died_edit.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/rich_edit.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/inpatient/registration/list_chrome.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace ids = qel::inpatient::ids;

namespace
{
// The limit counts UTF-16 units, as QString::size does.
constexpr int kDiedMemoMax = 1000;
const QString kDiedTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QPlainTextEdit *newDiedMemo(QWidget *parent, const char *name)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(QLatin1String(name));
    // Typing past the limit is cut back, as the memo's MaxLength did.
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo] {
        const QString t = memo->toPlainText();
        if (t.size() > kDiedMemoMax)
            memo->setPlainText(t.left(kDiedMemoMax));
    });
    return memo;
}
} // namespace

// The template id selects a stored SQL whose parameters are added as quoted strings. If the
// template cannot be set, the edit stays cleared.
void qel::inpatient::LoadPatientEdit(TkivRichEdit *edit, const QString &templateId,
                                     const QList<QPair<QString, QString>> &params)
{
    edit->QelClear();
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCodeByID(templateId, true))
        return;
    TResSql *res = session->qelResSql();
    for (const auto &p : params)
        res->AddParam(p.first, p.second, qelStrQuoted);
    bool ok = false;
    // HideCount falls back to 2 when the node is missing or not numeric.
    int hide = res->GetNodeValue(QStringLiteral("HideCount")).trimmed().toInt(&ok);
    if (!ok)
        hide = 2;
    const QString sql = res->getsql();
    if (TDM *dm = GetDM(); dm && !sql.isEmpty())
        dm->setRichEditValue(edit, sql, hide, true);
}

TfIhpDiedEdit::TfIhpDiedEdit(QWidget *parent) : TfIhpBase(parent, 0)
{
    setObjectName(QStringLiteral("fIhpDiedEdit"));
    setWindowTitle(QStringLiteral("死亡登记"));
    auto *form = new QFormLayout(pnlClient);
    edtPatInfo = new TkivRichEdit(pnlClient);
    edtPatInfo->setObjectName(QStringLiteral("edtPatInfo"));
    edtPatInfo->setReadOnly(true);
    edtPatInfo->setFixedHeight(70);
    form->addRow(QStringLiteral("病人信息"), edtPatInfo);
    mmoInsituation = newDiedMemo(pnlClient, "mmoInsituation");
    form->addRow(QStringLiteral("入院情况"), mmoInsituation);
    mmoDp = newDiedMemo(pnlClient, "mmoDp");
    form->addRow(QStringLiteral("诊治过程"), mmoDp);
    mmoDiereason = newDiedMemo(pnlClient, "mmoDiereason");
    form->addRow(QStringLiteral("死亡原因"), mmoDiereason);
    edtDiediagnosis = new QLineEdit(pnlClient);
    edtDiediagnosis->setObjectName(QStringLiteral("edtDiediagnosis"));
    edtDiediagnosis->setMaxLength(25);
    form->addRow(QStringLiteral("死亡诊断："), edtDiediagnosis);
    edtMemo = new QLineEdit(pnlClient);
    edtMemo->setObjectName(QStringLiteral("edtMemo"));
    edtMemo->setMaxLength(25);
    form->addRow(QStringLiteral("备　　注："), edtMemo);
    dtDietime = new QDateTimeEdit(pnlClient);
    dtDietime->setObjectName(QStringLiteral("dtDietime"));
    dtDietime->setDisplayFormat(kDiedTimeFormat);
    form->addRow(QStringLiteral("死亡时间："), dtDietime);
    chkState = new QCheckBox(QStringLiteral("记录有效"), pnlClient);
    chkState->setObjectName(QStringLiteral("chkState"));
    form->addRow(QString(), chkState);
    act_Save->setText(QStringLiteral("保存"));
    act_Close->setText(QStringLiteral("退出"));
    // Save, and only Save, writes the record; Reload re-reads it from the current stay.
    act_Save->OnExecute = [this](QObject *) { SaveDiedRecord(); };
    ac_Reload->OnExecute = [this](QObject *) { m_isNoErr = SetPatInfo(FInid); };
    FormCreate();
}

bool TfIhpDiedEdit::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    // sValue is the stay id; the base initialisation runs first, then the patient and record are
    // loaded.
    TfIhpBase::initFm(iOpt, sValue, iPrivilegeID);
    return SetPatInfo(sValue);
}

bool TfIhpDiedEdit::SetPatInfo(const QString &inid)
{
    // All four ids are cleared first, so a failed load leaves no stale stay or record id for the
    // save.
    edtPatInfo->QelClear();
    FInid.clear();
    Fpatientid.clear();
    Fincode.clear();
    FDiedID.clear();
    if (const auto id = qel::inpatient::RowId(inid))
        qel::inpatient::LoadPatientEdit(edtPatInfo, QStringLiteral("fIhpDiedEdit_patient"),
                                        {{QStringLiteral("inid"), QString::number(*id)}});
    // The stay id is taken from what the loaded text answers, not from the argument, and must
    // still parse as an integer.
    FInid = edtPatInfo->getValue(QStringLiteral("Inid"), QString()).trimmed();
    if (FInid.isEmpty() || !qel::inpatient::RowId(FInid)) {
        FInid.clear();
        ShowHintMessage(QStringLiteral("找不到病人的住院记录"));
        return false;
    }
    Fpatientid = edtPatInfo->getValue(QStringLiteral("patientid"), QString()).trimmed();
    Fincode = edtPatInfo->getValue(QStringLiteral("incode"), QString()).trimmed();
    TADOQuery query;
    // FInid has passed RowId above before it is spliced. Style 120 gives "yyyy-mm-dd hh:mi:ss",
    // the same shape as kDiedTimeFormat.
    const bool read =
        OpenSQL(QStringLiteral("select id,Insituation,dp,Diereason,Diediagnosis,"
                               "convert(varchar(20),Dietime,120) Dietime,State,Memo from "
                               "T_Ihp_Die_record where inid= ") +
                    FInid,
                &query);
    // A failed read or a missing row leaves every field empty; the empty FDiedID then sends the
    // save down the insert path.
    const bool found = read && !query.IsEmpty();
    auto field = [&](const char *name) {
        TField *f = found ? query.FindField(QLatin1String(name)) : nullptr;
        return f ? f->AsString() : QString();
    };
    FDiedID = field("id").trimmed();
    mmoInsituation->setPlainText(field("Insituation"));
    mmoDp->setPlainText(field("dp"));
    mmoDiereason->setPlainText(field("Diereason"));
    edtDiediagnosis->setText(field("Diediagnosis"));
    edtMemo->setText(field("Memo"));
    const QDateTime stored = QDateTime::fromString(field("Dietime").trimmed(), kDiedTimeFormat);
    // With no stored time, the editor starts at the current time.
    dtDietime->setDateTime(stored.isValid() ? stored : Now());
    // State '0' is a valid record; the save writes '0' when the box is checked and '1' otherwise.
    chkState->setChecked(field("State").trimmed() == QLatin1String("0"));
    return true;
}

bool TfIhpDiedEdit::SaveDiedRecord()
{
    // The reason is checked before the diagnosis, and focus goes to the first empty field.
    if (mmoDiereason->toPlainText().trimmed().isEmpty()) {
        ShowHintMessage(QStringLiteral("死亡原因不能为空"), true);
        mmoDiereason->setFocus();
        return false;
    }
    if (edtDiediagnosis->text().trimmed().isEmpty()) {
        ShowHintMessage(QStringLiteral("死亡诊断不能为空"), true);
        edtDiediagnosis->setFocus();
        return false;
    }
    // Without a loaded stay the save refuses silently, since SetPatInfo has already shown its
    // hint.
    const auto inid = qel::inpatient::RowId(FInid);
    if (!inid)
        return false;
    const QString state = chkState->isChecked() ? QStringLiteral("'0'") : QStringLiteral("'1'");
    const QString time = SqlQuoted(dtDietime->dateTime().toString(kDiedTimeFormat));
    const QString insituation = SqlQuoted(mmoInsituation->toPlainText());
    const QString dp = SqlQuoted(mmoDp->toPlainText());
    const QString reason = SqlQuoted(mmoDiereason->toPlainText());
    const QString diagnosis = SqlQuoted(edtDiediagnosis->text());
    const QString memo = SqlQuoted(edtMemo->text());
    QString sql;
    // A parsable record id means the record existed at load, so it is updated in place, matched by
    // both id and stay.
    if (const auto died = qel::inpatient::RowId(FDiedID)) {
        sql = QStringLiteral("update T_Ihp_Die_record set Insituation=") + insituation +
              QStringLiteral(",dp=") + dp + QStringLiteral(",Diereason=") + reason +
              QStringLiteral(",Diediagnosis=") + diagnosis + QStringLiteral(",Memo=") + memo +
              QStringLiteral(",Dietime=") + time + QStringLiteral(",State=") + state +
              QStringLiteral(",Modtime=GetDate() where id=") + QString::number(*died) +
              QStringLiteral(" and inid=") + QString::number(*inid);
    } else {
        // A patient id that does not parse is written as 0.
        const QString patient = QString::number(qel::inpatient::RowId(Fpatientid).value_or(0));
        // The insert selects its values only where the stay has no record yet. If another user
        // added one after this dialog loaded, no row is inserted and ExecGuarded refuses with its
        // refresh hint.
        sql = QStringLiteral("insert into T_Ihp_Die_record(inid,patientid,ihpcode,Insituation,dp,"
                             "Diereason,Diediagnosis,Memo,Dietime,State,Modtime) select ") +
              QString::number(*inid) + QLatin1Char(',') + patient + QLatin1Char(',') +
              SqlQuoted(Fincode) + QLatin1Char(',') + insituation + QLatin1Char(',') + dp +
              QLatin1Char(',') + reason + QLatin1Char(',') + diagnosis + QLatin1Char(',') + memo +
              QLatin1Char(',') + time + QLatin1Char(',') + state +
              QStringLiteral(",GetDate() where not exists (select 1 from T_Ihp_Die_record "
                             "where inid=") +
              QString::number(*inid) + QLatin1Char(')');
    }
    if (!qel::inpatient::ExecGuarded(this, sql, 1, QStringLiteral("数据有变动请刷新后再试")))
        return false;
    // The OK flag and modal result 1 are set before closing, so a modal caller can see that the
    // save succeeded.
    m_isOK = true;
    setModalResult(1);
    if (isVisible())
        close();
    return true;
}

QString TfIhpDiedEdit::DialogValue(const QString &field) const
{
    // Both names answer the stay id; any name not listed answers empty.
    if (field == QLatin1String("FInid") || field == QLatin1String("m_sInid"))
        return FInid;
    if (field == QLatin1String("Fpatientid"))
        return Fpatientid;
    if (field == QLatin1String("Fincode"))
        return Fincode;
    if (field == QLatin1String("FDiedID"))
        return FDiedID;
    return QString();
}

void TfIhpDiedEdit::SetDialogValue(const QString &, const QString &)
{
    // The stay comes through initFm; nothing else is handed in.
}

// kDiagnosisMenu is handed to the base as this window's privilege id.
TfIhpDiagnosisView::TfIhpDiagnosisView(QWidget *parent) : TQelIhpFrom(parent, ids::kDiagnosisMenu)
{
    setObjectName(QStringLiteral("fIhpDiagnosisView"));
    setWindowTitle(QStringLiteral("病人诊断信息"));
    resize(1000, 600);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    act_Add->setText(QStringLiteral("新增"));
    act_Modify->setText(QStringLiteral("修改"));
    ac_help->setText(QStringLiteral("帮助"));
    act_Close->setText(QStringLiteral("退出"));
    qel::inpatient::AddActionToolBar(this, layout, {act_Add, act_Modify, ac_help, act_Close});
    auto *split = new QSplitter(Qt::Horizontal, this);
    auto *left = new QGroupBox(QStringLiteral("在院病人列表"), split);
    left->setObjectName(QStringLiteral("fldrLeft"));
    auto *ll = new QVBoxLayout(left);
    auto *tabs = new QTabBar(left);
    tabs->setObjectName(QStringLiteral("tabLeft"));
    // The captions are UTF-8 literals decoded explicitly.
    for (const char *t : {"全  院", "本科室", "出院病人"})
        tabs->addTab(QString::fromUtf8(t));
    ll->addWidget(tabs);
    auto *ward = new QComboBox(left);
    ward->setObjectName(QStringLiteral("cbbWard"));
    ll->addWidget(ward);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("检索:"), left));
    auto *search = new QLineEdit(left);
    search->setObjectName(QStringLiteral("edtSearch"));
    search->setToolTip(QStringLiteral("检索范围:住院号,卡号,姓名,姓名拼音,姓名五笔"));
    searchRow->addWidget(search, 1);
    ll->addLayout(searchRow);
    auto *who = new QHBoxLayout;
    auto *doc = new QRadioButton(QStringLiteral("医生"), left);
    doc->setObjectName(QStringLiteral("rbDoc"));
    doc->setChecked(true);
    auto *nur = new QRadioButton(QStringLiteral("护士"), left);
    nur->setObjectName(QStringLiteral("rbNur"));
    // The one hint, with a \r\n break, serves both radio buttons.
    const QString hint = QStringLiteral("医生:入院登记中的经治医生\r\n护士:入院登记中的责任护士");
    doc->setToolTip(hint);
    nur->setToolTip(hint);
    who->addWidget(doc);
    who->addWidget(nur);
    ll->addLayout(who);
    auto *patients = new TkivInputGrid(left);
    patients->setObjectName(QStringLiteral("SG1"));
    patients->setQelEdit(false);
    ll->addWidget(patients, 1);
    auto *right = new QWidget(split);
    auto *rl = new QVBoxLayout(right);
    rl->addWidget(new QLabel(QStringLiteral("病人信息"), right));
    auto *info = new TkivRichEdit(right);
    info->setObjectName(QStringLiteral("edtPatInfo"));
    info->setReadOnly(true);
    info->setFixedHeight(80);
    rl->addWidget(info);
    rl->addWidget(new QLabel(QStringLiteral("诊断记录列表"), right));
    auto *diagnoses = new TkivInputGrid(right);
    diagnoses->setObjectName(QStringLiteral("SG2"));
    diagnoses->setQelEdit(false);
    rl->addWidget(diagnoses, 1);
    // These are the starting widths of the patient list and the detail pane.
    split->setSizes({320, 680});
    layout->addWidget(split, 1);
    // Both grids are told they are loaded after being placed in the layout and before FormCreate
    // runs.
    patients->Loaded();
    diagnoses->Loaded();
    FormCreate();
}
