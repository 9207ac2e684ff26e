/*
 * Registers a patient's hospital stay (option 1) or edits an existing one (option 2); for the two
 * insurer options it only calls the patient type's insurance connector and never shows the window.
 * initFm fills the combo lists from code tables and SQL templates, previews the admission and case
 * numbers, and in edit mode loads the stay and its patient. A patient is chosen through the card
 * or name lookups, a card reader or the patient window; LoadPatient then fills and locks the
 * patient fields. m_loading and m_ageLock keep the change handlers from reacting while the code
 * itself fills controls, and keep age and birthday from recomputing each other. Saving snapshots
 * the form into a TAdmission, runs local and server checks, claims free numbers, gathers new ids,
 * and then writes everything in one transaction, followed by the deposit dialog and insurance
 * registration.
 */
#include "modules/inpatient/registration/in_hospital.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/trees/tree_combo_edit.h"
#include "core/session/app_para.h"
#include "core/session/flow_params.h"
#include "core/session/form_messages.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/qel_resolve.h"
#include "core/text/text_utils.h"
#include "framework/connector.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/admission_rules.h"
#include "framework/sql_steps.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/shared/baseforms/diagnosis_dialog.h"
#include "modules/shared/baseforms/read_card.h"
#include "modules/inpatient/registration/yb_connectors.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/format.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/sysutils.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace ids = qel::inpatient::ids;

using namespace qel::inpatient;

namespace
{
// The format in which dates go into SQL text; it is also the first format readDateTime tries, so
// values written this way read back.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// A line edit 22 pixels high with its caption on the left, 150 wide unless given; Loaded() runs
// last, once name, caption and geometry are set.
TkivLabeledEdit *inhEdit(QWidget *parent, const char *name, const QString &caption, int x, int y,
                         int w = 150)
{
    auto *e = new TkivLabeledEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setLabelPosition(lpLeft);
    e->setQelCaption(caption);
    e->setGeometry(x, y, w, 22);
    e->Loaded();
    return e;
}

// A labelled control (combo, lookup or date edit) with its caption on the left.
template <typename T>
T *inhLabelled(QWidget *parent, const char *name, const QString &caption, int x, int y, int w = 150)
{
    // Unlike inhEdit, these controls have their label switched visible explicitly.
    auto *c = new T(parent);
    c->setObjectName(QLatin1String(name));
    c->setQelLabelPosition(lpLeft);
    c->setQelCaption(caption);
    c->setQelLabelVisible(true);
    c->setGeometry(x, y, w, 22);
    c->Loaded();
    return c;
}

TkivComboEdit *inhCombo(QWidget *parent, const char *name, const QString &caption, int x, int y,
                        int w = 150)
{
    return inhLabelled<TkivComboEdit>(parent, name, caption, x, y, w);
}

TkivButtonedEdit *inhLookup(QWidget *parent, const char *name, const QString &caption, int x, int y,
                            int w = 150)
{
    return inhLabelled<TkivButtonedEdit>(parent, name, caption, x, y, w);
}

// With the time shown, the edit is 170 pixels wide instead of 150.
TkivDateTimeEdit *inhDate(QWidget *parent, const char *name, const QString &caption, int x, int y,
                          bool withTime)
{
    auto *d = inhLabelled<TkivDateTimeEdit>(parent, name, caption, x, y, withTime ? 170 : 150);
    d->QelSetDateFormat(withTime ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                                 : QStringLiteral("yyyy-MM-dd"));
    return d;
}

// A date-time as a field or the server gives it ("yyyy-MM-dd HH:mm:ss[.zzz]", with a "T",
// with slashes, or a date alone); invalid when unreadable.
QDateTime readDateTime(QString text)
{
    // Example: "yyyy-MM-ddTHH:mm:ss.zzz" becomes "yyyy-MM-dd HH:mm:ss" once the T is replaced and
    // the text is cut to 19 characters, the length of the full format; slashes become dashes
    // first, so "yyyy/M/d" matches the last format.
    text = text.trimmed();
    text.replace(QLatin1Char('T'), QLatin1Char(' '));
    text.replace(QLatin1Char('/'), QLatin1Char('-'));
    // The first format that parses wins; the strict two-digit forms are tried before the loose
    // ones.
    for (const char *f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd H:mm:ss", "yyyy-M-d H:mm:ss",
                          "yyyy-MM-dd HH:mm", "yyyy-MM-dd", "yyyy-M-d"}) {
        const QDateTime d = QDateTime::fromString(text.left(19), QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    return {};
}

// The decimal form of a parsed 64-bit id, or empty; ids pass through this before being joined into
// SQL, so only parsed integers reach a statement.
QString idText(const QString &id)
{
    const std::optional<qint64> v = RowId(id);
    return v ? QString::number(*v) : QString();
}

// The birthday an ID number gives: 18 (or 16, 17) characters "yyyyMMdd" from the seventh,
// 15 characters "19" + "yyMMdd" from the seventh; an invalid date for anything else.
QDate birthdayOfIdNumber(const QString &number)
{
    // 14 characters or fewer give no date. Fifteen take characters 7 to 12 behind "19"; any other
    // length takes characters 7 to 14. A result that is no calendar date is invalid.
    if (number.size() <= 14)
        return {};
    const QString digits =
        number.size() == 15 ? QStringLiteral("19") + number.mid(6, 6) : number.mid(6, 8);
    return QDate::fromString(digits, QStringLiteral("yyyyMMdd"));
}
} // namespace

// buildControls runs before FormCreate so that the walk in FormCreate styles these controls.
TfInHospital::TfInHospital(QWidget *parent) : TQelIhpFrom(parent, kFormTag)
{
    setObjectName(QStringLiteral("fInHospital"));
    setWindowTitle(QStringLiteral("住院登记"));
    resize(786, 576);
    buildControls();
    act_Save->setWrites(true);
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    ac_ReadCard->OnExecute = [this](QObject *) { ac_ReadCardExecute(); };
    FormCreate();
    setPatientMode(true);
    m_sPatientID.clear();
    m_sPayType.clear();
    m_sPatienttype.clear();
    // m_isCard is true when the system parameter is "0" (also its default). Otherwise the card
    // edit searches and opens its list while typing, and patientLookupSql sends the text under
    // "cardtion" instead of "condition".
    m_isCard = GetQelParam()->getSysParam(qel::params::kSysCardSearch, QStringLiteral("0")) ==
               QStringLiteral("0");
    if (!m_isCard) {
        edtCard->QelAutoSearch = true;
        edtCard->QelAutoOpen = true;
    }
}

TfInHospital::~TfInHospital()
{
    // Closing moves the focus out of the edits; their handlers must not query any more.
    for (QObject *o : std::initializer_list<QObject *>{edtCard, edtage, edtidcardno, cbbbirthday,
                                                       cbbDept, cbbAgeUnit})
        disconnect(o, nullptr, this, nullptr);
}

// Places all controls at fixed pixel positions and wires their handlers; nothing is queried here,
// the lists are filled in initFm.
void TfInHospital::buildControls()
{
    auto *gbPat = new QGroupBox(QStringLiteral("病人信息："), this);
    gbPat->setObjectName(QStringLiteral("gbPatient"));
    gbPat->setGeometry(8, 8, 770, 156);
    edtCard = inhLookup(gbPat, "edtCard", QStringLiteral("卡    号："), 80, 22);
    btnName = inhLookup(gbPat, "btnName", QStringLiteral("姓    名："), 320, 22);
    sbtnpaytypeless2 = new QToolButton(gbPat);
    sbtnpaytypeless2->setObjectName(QStringLiteral("sbtnpaytypeless2"));
    sbtnpaytypeless2->setText(QStringLiteral("清空病人信息"));
    sbtnpaytypeless2->setGeometry(480, 22, 90, 22);
    btnNewPat = new QToolButton(gbPat);
    btnNewPat->setObjectName(QStringLiteral("btnNewPat"));
    btnNewPat->setText(QStringLiteral("增加病人信息"));
    btnNewPat->setGeometry(580, 22, 90, 22);
    edtage = inhEdit(gbPat, "edtage", QString(), 80, 54, 60);
    lblAge = new QLabel(QStringLiteral("年  龄："), gbPat);
    lblAge->setGeometry(20, 54, 60, 22);
    cbbAgeUnit = inhCombo(gbPat, "cbbAgeUnit", QString(), 145, 54, 55);
    cbbSex = inhCombo(gbPat, "cbbSex", QStringLiteral("性    别："), 320, 54, 80);
    cbbbirthday = inhDate(gbPat, "cbbbirthday", QStringLiteral("出生日期："), 560, 54, false);
    cbbTypeid = inhCombo(gbPat, "cbbTypeid", QStringLiteral("会员类型："), 320, 88);
    cbbPayType = inhCombo(gbPat, "cbbPayType", QStringLiteral("病人性质："), 80, 88);
    edtCertificateno = inhEdit(gbPat, "edtCertificateno", QStringLiteral("医保号："), 560, 88);
    edtidcardno = inhEdit(gbPat, "edtidcardno", QStringLiteral("身份证号："), 80, 122, 200);

    // The admission count in this title is rewritten by LoadPatient, loadStay and setPatientMode.
    gbStay = new QGroupBox(QStringLiteral("住院信息(第 1 次入院)："), this);
    gbStay->setObjectName(QStringLiteral("gbStay"));
    gbStay->setGeometry(8, 172, 770, 370);
    edtInCode = inhEdit(gbStay, "edtInCode", QStringLiteral("住 院 号："), 80, 22);
    edtPatientNo = inhEdit(gbStay, "edtPatientNo", QStringLiteral("病 案 号："), 320, 22);
    // initFm makes the case number editable when its flow parameter allows it.
    edtPatientNo->setReadOnly(true);
    dtpInDate = inhDate(gbStay, "dtpInDate", QStringLiteral("入院日期："), 560, 22, true);
    cbbWard = inhCombo(gbStay, "cbbWard", QStringLiteral("入院病区："), 80, 56);
    cbbDept = inhCombo(gbStay, "cbbDept", QStringLiteral("入院科室："), 320, 56);
    cbbInway = inhCombo(gbStay, "cbbInway", QStringLiteral("入院方式："), 560, 56);
    cbbInZk = inhCombo(gbStay, "cbbInZk", QStringLiteral("入院状况："), 80, 90);
    cbbFee = inhCombo(gbStay, "cbbFee", QStringLiteral("护理等级："), 320, 90);
    cbbDiet = inhCombo(gbStay, "cbbDiet", QStringLiteral("饮    食："), 560, 90);
    btnInDoc = inhLookup(gbStay, "btnInDoc", QStringLiteral("门诊医师："), 80, 124);
    btnZsDoc = inhLookup(gbStay, "btnZsDoc", QStringLiteral("主治医师："), 320, 124);
    btnNurse = inhLookup(gbStay, "btnNurse", QStringLiteral("责任护士："), 560, 124);
    // Other doctors: a tree of check boxes (departments and their doctors); the value is
    // the checked doctors' ids.
    cmbDocs = inhLabelled<TkivTreeComboEdit>(gbStay, "cmbDocs", QStringLiteral("其他医生："), 80,
                                             158, 370);
    TkivTreeView *docs = cmbDocs->QelTreeView();
    docs->setQelIDName(QStringLiteral("ID"));
    docs->setQelParentName(QStringLiteral("PID"));
    docs->setQelTextName(QStringLiteral("Name"));
    docs->setQelRootID(QStringLiteral("0"));
    docs->setQelCheckBox(true);
    cmbDocs->setQelListHeight(200);
    edtAlertAmt = inhEdit(gbStay, "edtAlertAmt", QStringLiteral("押金警示："), 560, 158);
    bteMzzd = inhLookup(gbStay, "bteMzzd", QStringLiteral("门诊诊断："), 80, 192, 340);
    bteZyzd = inhLookup(gbStay, "bteZyzd", QStringLiteral("入院诊断："), 80, 226, 340);
    btnDiagnosisAdd1 = new QToolButton(gbStay);
    btnDiagnosisAdd1->setObjectName(QStringLiteral("btnDiagnosisAdd1"));
    btnDiagnosisAdd1->setGeometry(424, 192, 24, 22);
    btnDiagnosisAdd2 = new QToolButton(gbStay);
    btnDiagnosisAdd2->setObjectName(QStringLiteral("btnDiagnosisAdd2"));
    btnDiagnosisAdd2->setGeometry(424, 226, 24, 22);
    for (QToolButton *b : {btnDiagnosisAdd1, btnDiagnosisAdd2}) {
        b->setText(QStringLiteral("+"));
        b->setToolTip(QStringLiteral("新增诊断"));
        // The tag holds the quick-add privilege id; btnDiagnosisAddClick checks that right again
        // before opening the dialog.
        b->setProperty("tag", ids::kDiagnosisQuickAdd);
    }
    cbbIntype = inhCombo(gbStay, "cbbIntype", QStringLiteral("入院类型："), 560, 192);
    cbbPrintDesign = inhCombo(gbStay, "cbbPrintDesign", QStringLiteral("收据格式："), 560, 226);
    edtGuarantor = inhEdit(gbStay, "edtGuarantor", QStringLiteral("担 保 人："), 80, 260);
    edtGuarantorTel = inhEdit(gbStay, "edtGuarantorTel", QStringLiteral("担保电话："), 320, 260);
    edtGuarantorUnit = inhEdit(gbStay, "edtGuarantorUnit", QStringLiteral("担保单位："), 560, 260);
    edtPnote1 = inhEdit(gbStay, "edtPnote1", QStringLiteral("自定义1："), 80, 294);
    edtPnote2 = inhEdit(gbStay, "edtPnote2", QStringLiteral("自定义2："), 320, 294);
    edtPnote3 = inhLookup(gbStay, "edtPnote3", QStringLiteral("自定义3："), 560, 294);
    btnPatm = new QToolButton(gbStay);
    btnPatm->setObjectName(QStringLiteral("btnPatm"));
    btnPatm->setText(QStringLiteral("..."));
    btnPatm->setGeometry(715, 294, 24, 22);
    edtMemo = inhEdit(gbStay, "edtMemo", QStringLiteral("备    注："), 80, 328, 370);
    chkDeposit = new QCheckBox(QStringLiteral("交押金"), gbStay);
    chkDeposit->setObjectName(QStringLiteral("chkDeposit"));
    chkDeposit->setGeometry(560, 328, 100, 22);

    // A floating panel that renames the three site-defined fields; btnPatm shows it, and initFm
    // places it below site field 3.
    pnlCaption = new QWidget(this);
    pnlCaption->setObjectName(QStringLiteral("pnlCaption"));
    pnlCaption->setAutoFillBackground(true);
    edtCaption1 = inhEdit(pnlCaption, "edtCaption1", QString(), 110, 6, 120);
    edtCaption2 = inhEdit(pnlCaption, "edtCaption2", QString(), 110, 32, 120);
    edtCaption3 = inhEdit(pnlCaption, "edtCaption3", QString(), 110, 58, 120);
    btnMok = new QPushButton(QStringLiteral("修改"), pnlCaption);
    btnMok->setObjectName(QStringLiteral("btnMok"));
    btnMok->setGeometry(30, 88, 70, 24);
    btnMcancell = new QPushButton(QStringLiteral("取消"), pnlCaption);
    btnMcancell->setObjectName(QStringLiteral("btnMcancell"));
    btnMcancell->setGeometry(130, 88, 70, 24);
    pnlCaption->resize(250, 120);
    pnlCaption->hide();
    // The site-defined fields show once their captions are read.
    for (QWidget *w : std::initializer_list<QWidget *>{edtPnote1, edtPnote2, edtPnote3, btnPatm})
        w->hide();

    lblStatus = new QLabel(QStringLiteral("Ctrl+S 保存, ESC 退出"), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setGeometry(8, 548, 400, 22);

    // Lookups: rows come from the window's templates with the typed text as a quoted value.
    for (TkivButtonedEdit *e : {edtCard, btnName})
        e->OnQelSetDataSQL = [this](QObject *s, QString &sql) {
            patientLookupSql(static_cast<TkivButtonedEdit *>(s), sql);
        };
    for (TkivButtonedEdit *e : {edtCard, btnName})
        e->OnQelSelected = [this](QObject *s) {
            patientChosen(static_cast<TkivButtonedEdit *>(s));
        };
    // The number picks the filter set in docLookupSql: 1 outpatient doctor, 2 attending doctor, 3
    // nurse.
    btnInDoc->OnQelSetDataSQL = [this](QObject *, QString &sql) { docLookupSql(1, sql); };
    btnZsDoc->OnQelSetDataSQL = [this](QObject *, QString &sql) { docLookupSql(2, sql); };
    btnNurse->OnQelSetDataSQL = [this](QObject *, QString &sql) { docLookupSql(3, sql); };
    edtPnote3->OnQelSetDataSQL = [this](QObject *, QString &sql) {
        // templateSql drops an empty condition, so a blank field 3 asks the template without it.
        sql = templateSql(QStringLiteral("entity"), QStringLiteral("fInHospital"),
                          {{QStringLiteral("condition"), edtPnote3->text().trimmed()}});
    };
    for (TkivButtonedEdit *e : {bteMzzd, bteZyzd}) {
        e->OnQelSetDataSQL = [this, e](QObject *, QString &sql) {
            bool &searching = e == bteMzzd ? m_isMzSearch : m_isZySearch;
            // Edit mode disarms both flags in initFm. The first list request after that returns no
            // SQL and only re-arms the flag; every later request searches.
            if (!searching && m_iOpt == 2) {
                searching = true;
                sql.clear();
                return;
            }
            // With a text kept by the button the whole list is offered.
            const QString &kept = e == bteMzzd ? m_sMzzd : m_szyzd;
            // kept is the text saved by the last button click; diagnosisChosen joins the pick onto
            // it.
            sql = templateSql(
                QStringLiteral("sg"), QStringLiteral("T_Ihp_Diagnosis_Search"),
                {{QStringLiteral("VALUES"), kept.isEmpty() ? e->text().trimmed() : QString()}});
        };
        // The button keeps the text: the next choice is appended to it.
        e->OnQelButtonClick = [this, e](QObject *, int, int, QString &, QString &, bool &) {
            QString &kept = e == bteMzzd ? m_sMzzd : m_szyzd;
            kept = e->text().trimmed();
            e->InitValue(QString(), kept);
        };
        e->OnQelSelected = [this, e](QObject *) { diagnosisChosen(e); };
        e->QelHideColCount = 2;
        e->QelShowTitle = false;
        e->QelInputPara()->setQelShowIndex(2);
    }

    connect(sbtnpaytypeless2, &QToolButton::clicked, this, [this] { sbtnpaytypeless2Click(); });
    connect(btnNewPat, &QToolButton::clicked, this, [this] { btnNewPatClick(); });
    connect(btnPatm, &QToolButton::clicked, this, [this] { btnPatmClick(); });
    connect(btnDiagnosisAdd1, &QToolButton::clicked, this,
            [this] { btnDiagnosisAddClick(bteMzzd); });
    connect(btnDiagnosisAdd2, &QToolButton::clicked, this,
            [this] { btnDiagnosisAddClick(bteZyzd); });
    ac_ybReadCard = new TQelAction(QStringLiteral("ac_ybReadCard"), QStringLiteral("医保读卡"),
                                   QKeySequence(Qt::CTRL | Qt::Key_F2), this);
    ac_ybReadCard->OnExecute = [this](QObject *) { ac_ybReadCardExecute(); };

    connect(btnMok, &QPushButton::clicked, this, [this] { btnMokClick(); });
    connect(btnMcancell, &QPushButton::clicked, this, [this] { btnMcancellClick(); });
    // activated is sent only for the user's choice, so initFm and loadStay call cbbWardSelect
    // themselves after setting the ward.
    connect(cbbWard, &QComboBox::activated, this, [this] { cbbWardSelect(); });
    // currentIndexChanged is also sent when the code sets or reloads the departments, so
    // cbbDeptChange checks m_loading.
    connect(cbbDept, &QComboBox::currentIndexChanged, this, [this] { cbbDeptChange(); });
    connect(cbbIntype, &QComboBox::activated, this, [this] { cbbIntypeSelect(); });
    connect(cbbPayType, &QComboBox::activated, this, [this] { cbbPayTypeSelect(); });
    // These signals also fire on programmatic changes; m_ageLock keeps birthday and age from
    // updating each other in a loop.
    connect(cbbbirthday, &QDateTimeEdit::dateChanged, this, [this] { cbbbirthdayChange(); });
    connect(edtage, &QLineEdit::textChanged, this, [this] { edtageChange(); });
    connect(cbbAgeUnit, &QComboBox::currentIndexChanged, this, [this] { edtageChange(); });
    connect(edtidcardno, &QLineEdit::textChanged, this, [this] { edtidcardnoChange(); });
    connect(edtCard, &QLineEdit::editingFinished, this, [this] { edtcardExit(); });
}

bool TfInHospital::FormKeyDown(QKeyEvent *e)
{
    // The key is consumed here, so the base form's key handling never sees Ctrl+F2.
    if (e->key() == Qt::Key_F2 && (e->modifiers() & Qt::ControlModifier)) {
        ac_ybReadCard->Execute(ac_ybReadCard);
        return true;
    }
    return TQelIhpFrom::FormKeyDown(e);
}

bool TfInHospital::hasRight(qint64 id) const
{
    // Only a privilege value of exactly 1 counts as granted.
    return GetQelParam()->getPrivilege(id) == 1;
}

namespace
{
bool isWardField(const QString &field)
{
    // The ward field is matched under either name, case-insensitively; the other names in
    // DialogValue must match exactly.
    return field.compare(QLatin1String("sWardID"), Qt::CaseInsensitive) == 0 ||
           field.compare(QLatin1String("m_sWardid"), Qt::CaseInsensitive) == 0;
}
} // namespace

// The values the shared dialogs ask this window for by field name; an unknown name gets an empty
// string.
QString TfInHospital::DialogValue(const QString &field) const
{
    if (isWardField(field))
        return m_sWardID;
    if (field == QLatin1String("PatientID") || field == QLatin1String("m_sPatientID"))
        return m_sPatientID;
    if (field == QLatin1String("m_sInid"))
        return m_sInid;
    if (field == QLatin1String("m_iOpt"))
        return QString::number(m_iOpt);
    return QString();
}

void TfInHospital::SetDialogValue(const QString &field, const QString &value)
{
    // Only the ward can be written; any other field name is ignored.
    if (isWardField(field))
        m_sWardID = value;
}

// ---- templates and lists

QString TfInHospital::templateSql(const QString &code, const QString &appCode,
                                  const QList<QPair<QString, QString>> &params)
{
    // Empty values are left out, so a blank search sends no parameter at all. A template that
    // cannot be built gives an empty string.
    qel::sql::TemplateParams given;
    for (const auto &p : params)
        if (!p.second.isEmpty())
            given << p;
    return qel::sql::TemplateSql(appCode, code, given).value_or(QString());
}

// False without querying when the template gives no SQL; sqlOut receives the text even then.
bool TfInHospital::openTemplate(const QString &code, const QString &appCode,
                                const QList<QPair<QString, QString>> &params, TADOQuery *q,
                                QString *sqlOut)
{
    const QString sql = templateSql(code, appCode, params);
    if (sqlOut)
        *sqlOut = sql;
    return !sql.isEmpty() && OpenSQL(sql, q);
}

// The active codes of one class, ordered by orderno, then code. classId is joined in as written,
// so callers pass literal digits.
bool TfInHospital::loadCodes(TkivComboEdit *c, const QString &classId)
{
    return c->OpenData(QStringLiteral("select code ,name from t_bas_code_detail  where state = 0 "
                                      " and classid = ") +
                           classId + QStringLiteral(" order by orderno,code"),
                       false);
}

// Options 1 and 2 go to the full initFm with the ward last set through SetDialogValue. For the
// insurer options the base result is not used: only a stay id that parses counts.
bool TfInHospital::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    if (iOpt == 1 || iOpt == 2)
        return initFm(iOpt, sValue, iPrivilegeID, m_sWardID);
    const bool ok = TQelIhpFrom::initFm(iOpt, sValue, iPrivilegeID);
    m_iOpt = iOpt;
    if (iOpt != kInsurerModify && iOpt != kInsurerCancel)
        return ok;
    m_sInid = idText(sValue);
    return !m_sInid.isEmpty();
}

// For the insurer options the window never opens. The stay's patient type picks the connector and
// the option itself is the operation number. 2 means failed; 1 means the connector answered 0 or
// more, and m_isOK is set.
int TfInHospital::qelShowModal(TWindowState wState)
{
    if (m_iOpt != kInsurerModify && m_iOpt != kInsurerCancel)
        return TQelIhpFrom::qelShowModal(wState);
    TDM *dm = GetDM();
    m_isOK = false;
    if (!dm ||
        !OpenSQL(QStringLiteral("select patienttype from t_ihp_inhospital where id = ") + m_sInid,
                 dm->qry1) ||
        dm->qry1->IsEmpty())
        return 2;
    QString name;
    const int answer =
        callInsurer(dm->getFieldByName(QStringLiteral("patienttype")).trimmed(), m_iOpt, name);
    if (answer < 0)
        return 2;
    ShowHintMessage(name + (m_iOpt == kInsurerModify ? QStringLiteral("登记修改成功")
                                                     : QStringLiteral("撤消住院登记成功")),
                    false, 1500);
    m_isOK = true;
    return 1;
}

// Fills every list and default. Any failed load returns false before the window can open, and edit
// mode also fails when the stay cannot be read.
bool TfInHospital::initFm(int iOpt, const QString &sValue, int iPrivilegeID, const QString &sWardID)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    m_iOpt = iOpt;
    m_iPrivilegeID = iPrivilegeID;
    m_sValue = sValue.trimmed();
    // Only edit mode has a stay id; a value that does not parse leaves it empty and fails at the
    // loadStay step.
    m_sInid = iOpt == 2 ? idText(m_sValue) : QString();
    m_isMzSearch = m_isZySearch = true;
    edtPnote1->setMaxLength(15);
    TqelParam *session = GetQelParam();
    TDM *dm = GetDM();
    if (!dm)
        return false;
    // Kept as text and compared with "1" in several places. "1" switches the patient dictionaries
    // and templates to their outpatient-number forms and lets the admission number come from the
    // outpatient number.
    m_sGetFlowParam51 = QString::number(session->GetFlowParam(qel::params::kFlowOutpatientCode, 0));
    m_iConfig76 = session->GetFlowParam(qel::params::kFlowCaseNumberEditable, 0);
    // Editable only when the parameter is exactly 1.
    edtPatientNo->setReadOnly(m_iConfig76 != 1);
    // When this parameter is not 1, the alert amount stays editable for everyone.
    if (session->GetFlowParam(qel::params::kFlowDepositAlertRight, 0) == 1)
        edtAlertAmt->setEnabled(hasRight(ids::kAlertAmountEdit));
    // "0" turns on the remembered defaults: the IniCustom template is loaded below and admission()
    // sets rememberDefaults.
    m_sIniFlag = TqelParam::getLocalParam(QStringLiteral("ZyAccount"), QStringLiteral("1"));
    if (!loadCodes(cbbAgeUnit, QStringLiteral("22")) || !loadCodes(cbbSex, QStringLiteral("13")) ||
        !loadCodes(cbbPayType, QStringLiteral("15")) ||
        !loadCodes(cbbInway, QStringLiteral("40")) || !loadCodes(cbbDiet, QStringLiteral("1097")))
        return false;
    cbbbirthday->setDate(QDate::currentDate());
    // Adding offers only active member types. Editing lists them all, so a patient's inactive type
    // still shows its name.
    if (!cbbTypeid->OpenData(iOpt == 1 ? QStringLiteral("select  id ID ,name from "
                                                        "T_Bas_Member_Type_Score where state = 0")
                                       : QStringLiteral("select  id ID ,name from "
                                                        "T_Bas_Member_Type_Score"),
                             false))
        return false;
    // The other-doctors tree is optional: without its template it stays empty and init goes on.
    const QString docs = templateSql(QStringLiteral("Docs"), QStringLiteral("fmInhospital"), {});
    if (!docs.isEmpty())
        cmbDocs->OpenData(docs);
    // Only with m_codePri can the receipt format be chosen; otherwise it is fixed to code 1 and
    // disabled, and loadStay applies the same rule.
    if (session->m_codePri) {
        cbbPrintDesign->OpenData(QStringLiteral("select code id ,name from  v_bas_code_detail "
                                                "where classid = 83"),
                                 false);
        cbbPrintDesign->setQelValue(
            TqelParam::getLocalParam(QStringLiteral("ZYAmtForm"), QStringLiteral("1")));
    } else {
        cbbPrintDesign->OpenData(QStringLiteral("select code id ,name from  v_bas_code_detail "
                                                "where classid = 83 and code = 1"),
                                 false);
        cbbPrintDesign->setQelValue(QStringLiteral("1"));
        cbbPrintDesign->setEnabled(false);
    }
    const QString user = idText(session->m_opterID);
    if (!cbbWard->OpenData(templateSql(QStringLiteral("ward"), QStringLiteral("Inh"),
                                       {{QStringLiteral("userid"), user}}),
                           false) ||
        !loadCodes(cbbInZk, QStringLiteral("41")) ||
        !cbbFee->OpenData(templateSql(QStringLiteral("NursingFee"), QStringLiteral("Inh"),
                                      {{QStringLiteral("userid"), user}}),
                          false))
        return false;
    const QString now = session->getSrcDateTime(false, true);
    // The server's clock when its text can be read, else the local clock.
    const QDateTime serverNow = readDateTime(now);
    dtpInDate->setDateTime(serverNow.isValid() ? serverNow : QDateTime::currentDateTime());
    if (!loadCodes(cbbIntype, QStringLiteral("79")))
        return false;
    loadSiteCaptions();
    // 95 pixels below site field 3, kept inside the window.
    pnlCaption->move(
        322, qMin(edtPnote3->mapTo(this, QPoint(0, 0)).y() + 95, height() - pnlCaption->height()));
    pnlCaption->hide();
    // The same parameter picks the dictionary for both patient lookups.
    const QString dict = m_sGetFlowParam51 == QStringLiteral("1")
                             ? QStringLiteral("fInHospital_patient_ufInHospital")
                             : QStringLiteral("fInHospital_patient");
    if (!btnName->OpenDict(GetDataDictSQL(dict, true)) ||
        !edtCard->OpenDict(GetDataDictSQL(dict, true)))
        return false;
    // Wards: the given one, else the first.
    m_loading = true;
    // In edit mode the ward comes from the stay: loadStay sets it and calls cbbWardSelect.
    if (iOpt != 2) {
        const QString ward = idText(sWardID);
        if (!ward.isEmpty())
            cbbWard->setQelValue(ward);
        // An empty or unknown given ward falls back to the first row.
        if (cbbWard->QelValue().isEmpty() && cbbWard->count() > 0)
            cbbWard->setCurrentIndex(0);
    }
    // m_loading is held across this call so that reloading the departments does not clear the
    // attending doctor through cbbDeptChange.
    cbbWardSelect();
    m_loading = false;
    if (iOpt == 2) {
        SetFormCaption(QStringLiteral("住院修改"));
        setWindowTitle(QStringLiteral("住院修改"));
        // Disarms both diagnosis lookups; see their OnQelSetDataSQL handlers.
        m_isMzSearch = m_isZySearch = false;
        if (m_sInid.isEmpty() || !loadStay())
            return false;
        edtInCode->setEnabled(hasRight(ids::kAdmissionCodeEdit));
        if (!OpenSQL(QStringLiteral("select state, isnull(bedid, 0) bedid from t_ihp_inhospital "
                                    "where id =") +
                         m_sInid,
                     dm->qry1) ||
            dm->qry1->IsEmpty())
            return false;
        // The save writes only while the stay is still where it was now.
        m_iOpenState = StrToIntDef(dm->getFieldByName(QStringLiteral("state")).trimmed(), -1);
        // An unreadable state is kept as -1 and a null bed as 0; findForSave refuses the save
        // unless both still read the same.
        m_iOpenBed = RowId(dm->getFieldByName(QStringLiteral("bedid"))).value_or(0);
        // The ward can change only while the stay is in state 0.
        cbbWard->setEnabled(m_iOpenState == 0);
        sbtnpaytypeless2->hide();
        btnNewPat->hide();
        lblAge->setText(QStringLiteral("年    龄："));
        chkDeposit->setChecked(false);
        chkDeposit->setEnabled(false);
        chkDeposit->hide();
    } else {
        lblAge->setText(QStringLiteral("年  龄："));
        // The deposit dialog belongs to billing; without it the box stays off.
        const bool deposit =
            hasRight(ids::kAdmissionDeposit) && qel::module::IsLentDialog(QStringLiteral("TfDeposit"));
        // The deposit box is usable only with the deposit right and with the billing module's
        // deposit dialog registered.
        if (!deposit) {
            chkDeposit->setChecked(false);
            chkDeposit->setEnabled(false);
        }
        // A call with true previews the next admission number. Where the preview is used, or found
        // taken, the code calls again with false to move past it (freeAdmissionNumber,
        // act_SaveExecute).
        edtInCode->setText(session->genListCode(QStringLiteral("8040030"), true));
        // The case number preview; the save advances list 8040031 when the number is kept
        // unchanged.
        if (!OpenSQL(QStringLiteral("exec P_Ihp_Get_PatientNo  8040031"), dm->qry1))
            return false;
        edtPatientNo->setText(dm->getFieldByName(QStringLiteral("value")).trimmed());
        // Remembers the preview so that the save can tell whether the clerk kept it.
        m_sOldIncode = edtInCode->text();
    }
    // Remembered defaults apply only when adding, with ZyAccount "0", and when the template
    // returns a row.
    if (iOpt == 1 && m_sIniFlag == QStringLiteral("0") &&
        openTemplate(QStringLiteral("fIhospital"), QStringLiteral("IniCustom"),
                     {{QStringLiteral("form"), QString::number(kFormTag)}}, dm->qry1) &&
        !dm->qry1->IsEmpty()) {
        cbbAgeUnit->setQelValue(dm->getFieldByName(QStringLiteral("ageunit")).trimmed());
        cbbSex->setQelValue(dm->getFieldByName(QStringLiteral("sex")).trimmed());
        cbbInway->setQelValue(dm->getFieldByName(QStringLiteral("inway")).trimmed());
        cbbInZk->setQelValue(dm->getFieldByName(QStringLiteral("inzk")).trimmed());
        cbbFee->setQelValue(dm->getFieldByName(QStringLiteral("feeid")).trimmed());
        cbbDept->setQelValue(dm->getFieldByName(QStringLiteral("deptid")).trimmed());
    }
    // Edit mode keeps the alert amount that loadStay read from the stay.
    if (iOpt != 2)
        setAlertAmount();
    SetPrivilege();
    btnDiagnosisAdd1->setEnabled(hasRight(ids::kDiagnosisQuickAdd));
    btnDiagnosisAdd2->setEnabled(hasRight(ids::kDiagnosisQuickAdd));
    SetControlFocus(iOpt == 2 ? static_cast<QWidget *>(edtInCode) : edtCard);
    return true;
}

// Each site field shows only when class 1096 has a non-blank name for its code 1, 2 or 3; other
// codes are ignored. The fields are hidden first, so a reload after renaming starts clean.
void TfInHospital::loadSiteCaptions()
{
    TDM *dm = GetDM();
    const QList<QPair<TkivLabeledEdit *, QWidget *>> fields = {{edtPnote1, nullptr},
                                                               {edtPnote2, nullptr}};
    edtPnote1->hide();
    edtPnote2->hide();
    edtPnote3->hide();
    btnPatm->hide();
    if (!dm || !OpenSQL(QStringLiteral("select classid, code, name from t_bas_code_detail where "
                                       "classid  in (1096)"),
                        dm->qry1))
        return;
    TADOQuery *q = dm->qry1;
    for (q->First(); !q->Eof(); q->Next()) {
        const QString code = dm->getFieldByName(QStringLiteral("code")).trimmed();
        const QString name = dm->getFieldByName(QStringLiteral("name")).trimmed();
        if (name.isEmpty())
            continue;
        const QString caption = name + QStringLiteral("：");
        if (code == QStringLiteral("1")) {
            edtPnote1->setQelCaption(caption);
            edtPnote1->show();
            edtCaption1->setQelCaption(caption + QStringLiteral("属性名称"));
            edtCaption1->setText(name);
        } else if (code == QStringLiteral("2")) {
            edtPnote2->setQelCaption(caption);
            edtPnote2->show();
            edtCaption2->setQelCaption(caption + QStringLiteral("属性名称"));
            edtCaption2->setText(name);
        } else if (code == QStringLiteral("3")) {
            edtPnote3->setQelCaption(caption);
            edtPnote3->show();
            // The rename button shows only together with field 3.
            btnPatm->show();
            edtCaption3->setQelCaption(caption + QStringLiteral("属性名称"));
            edtCaption3->setText(name);
        }
    }
}

void TfInHospital::btnPatmClick()
{
    pnlCaption->raise();
    pnlCaption->show();
}

void TfInHospital::btnMcancellClick()
{
    pnlCaption->hide();
}

// All three names are required: each blank one is marked, and nothing is written while any is
// blank.
void TfInHospital::btnMokClick()
{
    bool missing = false;
    for (TkivLabeledEdit *e : {edtCaption1, edtCaption2, edtCaption3})
        if (e->text().trimmed().isEmpty()) {
            QString c = e->QelCaption();
            c = c.left(c.indexOf(QStringLiteral("：")));
            e->SetError(true, c + QStringLiteral("不可为空"));
            missing = true;
        }
    if (missing) {
        ShowFormErrors(QString());
        return;
    }
    m_sqlList->Clear();
    int code = 1;
    // code++ numbers the edits 1, 2, 3 in list order, matching the site-field codes.
    for (TkivLabeledEdit *e : {edtCaption1, edtCaption2, edtCaption3})
        m_sqlList->Add(QStringLiteral("update t_bas_code_detail set name=") +
                       SqlQuoted(e->text().trimmed()) + QStringLiteral("where code=") +
                       QString::number(code++) + QStringLiteral(" and classid=1096"));
    // All three updates run in one transaction; if it fails the panel stays open with the typed
    // names.
    if (!TransSQL(*m_sqlList))
        return;
    ShowHintMessage(QStringLiteral("住院登记自定义属性修改成功"), false, 1500);
    pnlCaption->hide();
    loadSiteCaptions();
}

// ---- stay and patient

bool TfInHospital::loadStay()
{
    // All stay fields are copied into locals first, because later steps reopen the shared query
    // (LoadPatient does). The department is set only after cbbWardSelect has loaded the ward's
    // departments.
    TDM *dm = GetDM();
    if (!openTemplate(QStringLiteral("fIhospital"), QStringLiteral("Hospital"),
                      {{QStringLiteral("inid"), m_sInid}}, dm->qry1) ||
        dm->qry1->IsEmpty())
        return false;
    auto f = [dm](const char *name) {
        return dm->getFieldByName(QString::fromLatin1(name)).trimmed();
    };
    // m_loading keeps the department handler and patientChosen from reacting while the stored
    // values are filled in.
    m_loading = true;
    cbbInway->setQelValue(f("inway"));
    cbbWard->setQelValue(f("wardid"));
    const QString alert = f("alertamt"), inzk = f("inzk"), fee = f("feeid"), diet = f("diet");
    const QString indate = f("indate"), indocid = f("indocid"), indoc = f("indoc");
    const QString dept = f("deptid"), zsdocid = f("zsdocid"), zsdoc = f("zsdoc");
    const QString nurseid = f("nurseid"), nurse = f("nurse"), mzzd = f("Mzzd"), zyzd = f("Zyzd");
    const QString docs = f("OtherDocs"), memo = f("memo"), intype = f("intype");
    const QString g1 = f("guarantorname"), g2 = f("Guarantortel"), g3 = f("Guarantorunitname");
    const QString invoice = f("Invoicetype"), n1 = f("note1"), n2 = f("note2"), n3 = f("note3");
    const QString patientNo = f("PatientNo"), patient = f("PatientID"), incode = f("incode");
    cbbWardSelect();
    // Always two decimals; a value that is not a number shows 0.00.
    edtAlertAmt->setText(FormatFloat(QStringLiteral("0.00"), alert.toDouble()));
    cbbInZk->setQelValue(inzk);
    cbbFee->setQelValue(fee);
    cbbDiet->setQelValue(diet);
    const QDateTime d = readDateTime(indate);
    dtpInDate->setDateTime(d.isValid() ? d : QDateTime::currentDateTime());
    btnInDoc->InitValue(indocid, indoc);
    cbbDept->setQelValue(dept);
    btnZsDoc->InitValue(zsdocid, zsdoc);
    btnNurse->InitValue(nurseid, nurse);
    bteMzzd->setText(mzzd);
    bteZyzd->setText(zyzd);
    cmbDocs->setQelValue(docs);
    edtMemo->setText(memo);
    cbbIntype->setQelValue(intype);
    m_sInType = intype;
    edtGuarantor->setText(g1);
    edtGuarantorTel->setText(g2);
    edtGuarantorUnit->setText(g3);
    cbbPrintDesign->setQelValue(GetQelParam()->m_codePri ? invoice : QStringLiteral("1"));
    edtPnote1->setText(n1);
    edtPnote2->setText(n2);
    // The stored text serves as both the value and the text of field 3.
    edtPnote3->InitValue(n3, n3);
    edtPatientNo->setText(patientNo);
    m_loading = false;
    // -1 (failed query) and 0 (no patient row) both fail the load.
    if (LoadPatient(patient, false) <= 0)
        return false;
    edtInCode->setText(incode);
    gbStay->setTitle(QStringLiteral("住院信息(第 ") + m_sIptimes + QStringLiteral(" 次入院)："));
    // In edit mode the patient cannot be swapped through the name lookup.
    btnName->setEnabled(false);
    return true;
}

// Returns -1 without a data module, with an empty key, or when the template fails; otherwise the
// row count, 0 when none. A card key is the trimmed text, a patient key a parsed id; m_sValue goes
// along as the stay id and is dropped when empty.
int TfInHospital::LoadPatient(const QString &sKey, bool byCard)
{
    TDM *dm = GetDM();
    const QString key = byCard ? sKey.trimmed() : idText(sKey);
    if (!dm || key.isEmpty())
        return -1;
    if (!openTemplate(QStringLiteral("fIhospital"), QStringLiteral("Patient"),
                      {{byCard ? QStringLiteral("cardno") : QStringLiteral("patid"), key},
                       {QStringLiteral("inid"), m_sValue}},
                      dm->qry1))
        return -1;
    const int rows = int(dm->qry1->RecordCount());
    if (rows <= 0)
        return rows;
    auto f = [dm](const char *name) {
        return dm->getFieldByName(QString::fromLatin1(name)).trimmed();
    };
    m_loading = true;
    // m_loading keeps patientChosen from reacting to the InitValue calls below; m_ageLock keeps
    // edtageChange and cbbbirthdayChange from recomputing while age, unit and birthday are filled
    // in.
    m_ageLock = true;
    m_sPatientID = f("id");
    edtCard->InitValue(QStringLiteral("0"), f("cardno"));
    btnName->InitValue(QStringLiteral("0"), f("name"));
    edtage->setText(f("age"));
    cbbAgeUnit->setQelValue(f("AgeUtil"));
    cbbSex->setQelValue(f("sex"));
    cbbTypeid->setQelValue(f("typeid"));
    const QDateTime birthday = readDateTime(f("birthday"));
    // An unreadable birthday leaves the date edit as it was.
    if (birthday.isValid())
        cbbbirthday->setDate(birthday.date());
    // m_sPatienttype is the stored type: cbbPayTypeSelect reverts to it, and the save compares the
    // new type with it.
    m_sPayType = m_sPatienttype = f("patienttype");
    m_sPatienttypename = f("patienttypename");
    cbbPayType->setQelValue(m_sPatienttype);
    edtCertificateno->setText(f("certificateno"));
    edtidcardno->setText(f("idcardno"));
    const int iptimes = f("iptimes").toInt();
    // Editing shows this stay's count; adding shows the next. A patient with iptimes 2 shows 3
    // when adding.
    m_sIptimes = QString::number(m_iOpt == 2 ? iptimes : iptimes + 1);
    const QString incode = f("incode");
    if (m_iOpt != 2) {
        TqelParam *session = GetQelParam();
        // Readmission can reuse the patient's previous admission number. The outpatient-number
        // rule below runs after it, so when both are on it decides.
        if (session->GetFlowParam(qel::params::kFlowReadmissionKeepsCode, 0) == 1 &&
            m_sIptimes.toInt() > 1 && !incode.isEmpty())
            edtInCode->setText(incode);
        if (m_sGetFlowParam51 == QStringLiteral("1"))
            edtInCode->setText(incode.isEmpty() ? m_sGetFlowParam51_InCode : incode);
    }
    m_ageLock = false;
    m_loading = false;
    gbStay->setTitle(QStringLiteral("住院信息(第 ") + m_sIptimes + QStringLiteral(" 次入院)："));
    // A loaded patient's fields are locked, and the patient button switches to modify.
    setPatientMode(false);
    return rows;
}

// true opens the patient fields for a new patient; false locks them for a loaded one. The button's
// tag becomes the matching privilege id, which btnNewPatClick sends as the window to open.
void TfInHospital::setPatientMode(bool on)
{
    for (QWidget *w :
         std::initializer_list<QWidget *>{edtCard, edtage, cbbAgeUnit, cbbSex, cbbTypeid,
                                          cbbbirthday, edtCertificateno, edtidcardno})
        w->setEnabled(on);
    btnNewPat->setProperty("tag", on ? ids::kPatientAdd : ids::kPatientModify);
    btnNewPat->setToolTip(on ? QStringLiteral("新增病人信息") : QStringLiteral("修改病人信息"));
    btnNewPat->setEnabled(hasRight(on ? ids::kPatientAdd : ids::kPatientModify));
    if (on)
        gbStay->setTitle(QStringLiteral("住院信息(第 1 次入院)："));
}

// True blocks the load: the patient has a stay in a state other than 4 or 5, or the check could
// not run at all (no data module or a failed query). By card it matches the patient's card number;
// an id that does not parse becomes 0 and finds nothing.
bool TfInHospital::hasOpenStay(const QString &key, bool byCard)
{
    TDM *dm = GetDM();
    const QString sql =
        byCard ? QStringLiteral("select count(*) cNum,pat.name  from T_Ihp_Inhospital inh left "
                                "join t_cli_patient pat on pat.id = inh.patientid where "
                                "pat.cardno = ") +
                     SqlQuoted(key.trimmed())
               : QStringLiteral("select count(*) cNum,pat.name from T_Ihp_Inhospital inh left "
                                "join t_cli_patient pat on pat.id = inh.patientid where "
                                "inh.patientid = ") +
                     (idText(key).isEmpty() ? QStringLiteral("0") : idText(key));
    if (!dm ||
        !OpenSQL(sql + QStringLiteral("  and inh.state not in (4,5)  group by pat.name"), dm->qry1))
        return true;
    // Only the first group is read; a card shared by patients with different names is judged by
    // whichever name comes first.
    if (!dm->qry1->IsEmpty() && dm->getFieldByName(QStringLiteral("cNum")).toInt() > 0) {
        ShowHintMessage(QStringLiteral("病人【") + dm->getFieldByName(QStringLiteral("name")) +
                            QStringLiteral("】已登记或在院"),
                        true, 1500);
        return true;
    }
    return false;
}

// Builds the patient list query for the card and name lookups. The typed text is left out when the
// button opened the list, so the whole list comes back.
void TfInHospital::patientLookupSql(TkivButtonedEdit *edit, QString &sql)
{
    const QString code = m_sGetFlowParam51 == QStringLiteral("1")
                             ? QStringLiteral("patient_ufInHospital")
                             : QStringLiteral("patient");
    QList<QPair<QString, QString>> params = {
        {QStringLiteral("userid"), idText(GetQelParam()->m_opterID)}};
    const QString typed = edit->text().trimmed();
    if (!typed.isEmpty() && !edit->QelButtonClicking())
        params.append({edit == edtCard && !m_isCard ? QStringLiteral("cardtion")
                                                    : QStringLiteral("condition"),
                       typed});
    // patientChosen uses this text when the row with value "0" is picked.
    m_sName = typed;
    sql = templateSql(code, QStringLiteral("fInHospital"), params);
}

void TfInHospital::patientChosen(TkivButtonedEdit *edit)
{
    // Ignored while the code itself sets these edits.
    if (m_loading)
        return;
    if (m_sGetFlowParam51 == QStringLiteral("1"))
        m_sGetFlowParam51_InCode = edit->getFieldByName(QStringLiteral("门诊号"), QString());
    // Each pick starts from an empty new patient before anything is loaded.
    setPatientMode(true);
    m_sPatientID.clear();
    const QString value = edit->QelValue();
    // For the row with value 0 the typed name is kept with that value, and a card-lookup pick also
    // clears the card edit.
    if (value == QStringLiteral("0")) {
        const QString name = m_sName;
        m_loading = true;
        btnName->InitValue(QStringLiteral("0"), name);
        if (edit == edtCard)
            edtCard->InitValue(QString(), QString());
        m_loading = false;
    } else if (!value.isEmpty() && !hasOpenStay(value, false)) {
        LoadPatient(value, false);
    }
    SetControlFocus(edtInCode);
}

// Acts only when adding, with no patient loaded and a card typed: an exact card match that has no
// open stay is loaded; no match does nothing.
void TfInHospital::edtcardExit()
{
    TDM *dm = GetDM();
    const QString card = edtCard->text().trimmed();
    if (m_loading || m_iOpt == 2 || !m_sPatientID.isEmpty() || card.isEmpty() || !dm)
        return;
    if (!OpenSQL(QStringLiteral("select id,name from t_cli_patient where cardno = ") +
                     SqlQuoted(card),
                 dm->qry1) ||
        dm->qry1->IsEmpty())
        return;
    const QString id = dm->getFieldByName(QStringLiteral("id"));
    if (!hasOpenStay(id, false) && LoadPatient(id, false) > 0)
        SetControlFocus(edtInCode);
}

void TfInHospital::ac_ReadCardExecute()
{
    // Card reading is off in edit mode, where the patient is fixed.
    if (m_iOpt == 2 || !ac_ReadCard->isEnabled())
        return;
    TfReadCard reader(this);
    if (!reader.ReadCard(true))
        return;
    // A patient id from the card wins; the card number is used only when the reader gives no id.
    const QString patient = reader.GetValue(QStringLiteral("patientid"));
    if (!patient.isEmpty()) {
        if (!hasOpenStay(patient, false))
            LoadPatient(patient, false);
        return;
    }
    const QString card = reader.GetValue(QStringLiteral("CardNO"));
    if (!card.isEmpty() && !hasOpenStay(card, true))
        LoadPatient(card, true);
}

void TfInHospital::ac_ybReadCardExecute()
{
    // Runs only when this flow parameter is not 0; otherwise Ctrl+F2 does nothing.
    if (GetQelParam()->GetFlowParam(qel::params::kFlowInsuranceCardRead, 0) == 0)
        return;
    TConnector *c = OpenInsuranceConnector(QString());
    if (!c) {
        ShowHintMessage(QStringLiteral("未找到接口dll！"), true, 1500);
        return;
    }
    // Operation 10 must answer above 0; the result is parsed as records and only the first one is
    // read.
    if (!LoginInsuranceConnector(c) || c->Connectors(10, QString()) <= 0)
        return;
    TQelResolve out;
    out.init(c->GetResult());
    out.next();
    const QString patient = out.getValue(QStringLiteral("patientid"));
    const QString card = out.getValue(QStringLiteral("CardNO"));
    if (!patient.isEmpty()) {
        if (!hasOpenStay(patient, false))
            LoadPatient(patient, false);
    } else if (!card.isEmpty() && !hasOpenStay(card, true)) {
        LoadPatient(card, true);
    }
}

// Opens the patient window named by the button's tag, add or modify. The current patient id goes
// along (empty when adding); the window is deleted once its GetFmMess returns, and an answer of 1
// with a parsed id loads that patient.
void TfInHospital::btnNewPatClick()
{
    if (!btnNewPat->isEnabled())
        return;
    const qint64 tag = btnNewPat->property("tag").toLongLong();
    QObject *w = SendMainFormMess(tag, qel::fmmess::kWindowOf, QString());
    auto *form = qobject_cast<TQelForm *>(w);
    if (!form)
        return;
    TQelfmMess mess;
    mess.iMessType = qel::fmmess::kHandValue;
    mess.iPrivilegeID = tag;
    mess.sValue = m_sPatientID;
    const int answer = form->GetFmMess(this, mess);
    delete form;
    const QString id = idText(mess.sValue);
    if (answer == 1 && !id.isEmpty()) {
        // Set before loading, so the id stays even if LoadPatient then finds no row.
        m_sPatientID = id;
        LoadPatient(id, false);
    }
}

void TfInHospital::btnDiagnosisAddClick(TkivButtonedEdit *edit)
{
    if (!hasRight(ids::kDiagnosisQuickAdd))
        return;
    TfDiagnosis dialog;
    if (!dialog.initFm(1, QString(), 0))
        return;
    ShowModalDialog(&dialog);
    // The new diagnosis replaces whatever the edit held, value and text.
    if (dialog.m_isOK)
        edit->InitValue(dialog.m_sOnlyid, dialog.m_sDiaName);
}

// Joins the pick onto the text kept by the last button click: kept "A" and pick "B" give "A,B"
// under the picked row's value. kept is cleared, so the next pick without a click replaces the
// text.
void TfInHospital::diagnosisChosen(TkivButtonedEdit *edit)
{
    QString &kept = edit == bteMzzd ? m_sMzzd : m_szyzd;
    const QString chosen = edit->text().trimmed();
    if (kept.isEmpty() || chosen.isEmpty() || m_loading)
        return;
    const QString whole = kept + QLatin1Char(',') + chosen;
    kept.clear();
    edit->InitValue(edit->QelValue(), whole);
}

void TfInHospital::sbtnpaytypeless2Click()
{
    // Clearing is off in edit mode; m_loading below keeps patientChosen quiet while both edits are
    // emptied.
    if (m_iOpt == 2)
        return;
    setPatientMode(true);
    m_loading = true;
    edtCard->InitValue(QString(), QString());
    btnName->InitValue(QString(), QString());
    m_loading = false;
    m_sPatientID.clear();
    SetControlFocus(edtCard);
}

// ---- age and birthday

void TfInHospital::cbbbirthdayChange()
{
    // The server computes age and age unit from the birthday as of its own date. The lock keeps
    // edtageChange from turning that age back into a birthday.
    TDM *dm = GetDM();
    if (m_ageLock || !dm)
        return;
    const QString b = cbbbirthday->date().startOfDay().toString(kDateFormat);
    if (!OpenSQL(QStringLiteral("select dbo.f_getAgeUtil(") + SqlQuoted(b) +
                     QStringLiteral(",getdate(),0) unit,dbo.f_getAgeUtil(") + SqlQuoted(b) +
                     QStringLiteral(",getdate(),1) age"),
                 dm->qry1))
        return;
    m_ageLock = true;
    edtage->setText(dm->getFieldByName(QStringLiteral("age")).trimmed());
    cbbAgeUnit->setQelValue(dm->getFieldByName(QStringLiteral("unit")).trimmed());
    m_ageLock = false;
}

// Computes the birthday on the server from the age and its unit. An empty unit becomes "1"; with
// unit "1", an age over 110 is reset to 1 in the edit too. Typing 120 therefore shows 1 and sets
// the birthday for age 1.
void TfInHospital::edtageChange()
{
    TDM *dm = GetDM();
    if (m_ageLock || !dm)
        return;
    m_ageLock = true;
    // The typed age as a number: none computes with 1 and leaves the text for the check.
    bool ok = false;
    qint64 age = edtage->text().trimmed().toLongLong(&ok);
    if (!ok || age < 0)
        age = 1;
    if (cbbAgeUnit->QelValue().isEmpty())
        cbbAgeUnit->setQelValue(QStringLiteral("1"));
    const QString unit = cbbAgeUnit->QelValue();
    if (unit == QStringLiteral("1") && age > 110) {
        age = 1;
        edtage->setText(QStringLiteral("1"));
        edtage->selectAll();
    }
    // A unit that is not a number is sent as 1.
    const QString unitId = idText(unit).isEmpty() ? QStringLiteral("1") : idText(unit);
    if (OpenSQL(QStringLiteral(" select dbo.f_getBirthday(") + QString::number(age) +
                    QLatin1Char(',') + unitId + QStringLiteral(",getdate()) date"),
                dm->qry1)) {
        const QDateTime d = readDateTime(dm->getFieldByName(QStringLiteral("date")));
        // An unreadable answer sets today's date.
        cbbbirthday->setDate(d.isValid() ? d.date() : QDate::currentDate());
    }
    m_ageLock = false;
}

// A number that gives a valid date sets the birthday under the lock, so edtageChange cannot round
// it; the age is then computed explicitly, since the lock also silenced the date handler.
void TfInHospital::edtidcardnoChange()
{
    const QDate d = birthdayOfIdNumber(edtidcardno->text().trimmed());
    if (!d.isValid())
        return;
    m_ageLock = true;
    cbbbirthday->setDate(d);
    m_ageLock = false;
    cbbbirthdayChange();
}

// ---- ward, department, staff, types

void TfInHospital::setAlertAmount()
{
    // The selected ward's alert amount with two decimals, else 0.00 (no ward, no data module,
    // failed query, no row).
    TDM *dm = GetDM();
    const QString ward = idText(cbbWard->QelValue());
    QString amount = QStringLiteral("0.00");
    if (!ward.isEmpty() && dm &&
        OpenSQL(QStringLiteral("select alertamt from t_ihp_ward where id = ") + ward, dm->qry1) &&
        !dm->qry1->IsEmpty())
        amount = FormatFloat(QStringLiteral("0.00"),
                             dm->getFieldByName(QStringLiteral("alertamt")).toDouble());
    edtAlertAmt->setText(amount);
}

// When adding, the alert amount follows the ward. The departments are reloaded for the user and
// the ward; if the combo has no value, the first row's id column is used.
void TfInHospital::cbbWardSelect()
{
    if (m_iOpt != 2)
        setAlertAmount();
    QString ward = idText(cbbWard->QelValue());
    if (ward.isEmpty())
        ward = idText(cbbWard->GetValue(QStringLiteral("id"), 0, QString()));
    const QString sql = templateSql(QStringLiteral("dept"), QStringLiteral("Inh"),
                                    {{QStringLiteral("userid"), idText(GetQelParam()->m_opterID)},
                                     {QStringLiteral("wardID"), ward}});
    // With nurses tied to wards and the ward right, the nurse is cleared, and only once the
    // departments loaded.
    if (!sql.isEmpty() && cbbDept->OpenData(sql, false) &&
        GetQelParam()->GetFlowParam(qel::params::kFlowNursesByWard, 0) == 1 &&
        hasRight(ids::kWardMenu))
        btnNurse->InitValue(QString(), QString());
}

void TfInHospital::cbbDeptChange()
{
    // Only a department change that happens outside the code's own fills clears the attending
    // doctor.
    if (!m_loading)
        btnZsDoc->InitValue(QString(), QString());
}

// Adds the filters for each kind to the user id. The attending doctor is limited to the department
// unless the parameter is 0 (default 1). The nurse is limited to the ward only with that parameter
// and the ward right. A button click drops the typed condition.
void TfInHospital::docLookupSql(int kind, QString &sql)
{
    TqelParam *session = GetQelParam();
    QList<QPair<QString, QString>> p = {{QStringLiteral("userid"), idText(session->m_opterID)}};
    TkivButtonedEdit *edit = kind == 1 ? btnInDoc : kind == 2 ? btnZsDoc : btnNurse;
    if (kind == 1) {
        p << qMakePair(QStringLiteral("Clinic"), QStringLiteral("1"))
          << qMakePair(QStringLiteral("usertype"), QStringLiteral("3"));
    } else if (kind == 2) {
        p << qMakePair(QStringLiteral("InHospital"), QStringLiteral("1"))
          << qMakePair(QStringLiteral("usertype"), QStringLiteral("3"));
        if (session->GetFlowParam(qel::params::kFlowDoctorsByDepartment, 1) == 1)
            p << qMakePair(QStringLiteral("deptid"), idText(cbbDept->QelValue()));
    } else {
        p << qMakePair(QStringLiteral("InHospital"), QStringLiteral("1"))
          << qMakePair(QStringLiteral("usertype"), QStringLiteral("4"));
        if (session->GetFlowParam(qel::params::kFlowNursesByWard, 0) == 1 &&
            hasRight(ids::kWardMenu))
            p << qMakePair(QStringLiteral("wardid"), idText(cbbWard->QelValue()));
    }
    if (!edit->QelButtonClicking())
        p << qMakePair(QStringLiteral("condition"), edit->text().trimmed());
    sql = templateSql(QStringLiteral("doc"), QStringLiteral("fInHospital"), p);
}

void TfInHospital::cbbIntypeSelect()
{
    const QString type = cbbIntype->QelValue();
    // Type "1" makes guarantor and phone required; checkRequired checks the same rule.
    edtGuarantor->setQelNeeded(type == QStringLiteral("1"));
    edtGuarantorTel->setQelNeeded(type == QStringLiteral("1"));
    // Type "0" ticks the deposit box only while it is enabled; without the deposit right it is
    // forced off and disabled.
    chkDeposit->setChecked(type == QStringLiteral("0") && chkDeposit->isEnabled());
    if (!hasRight(ids::kAdmissionDeposit)) {
        chkDeposit->setChecked(false);
        chkDeposit->setEnabled(false);
    }
    TDM *dm = GetDM();
    // An edited stay stored as type "0" that already used a deposit above 0 cannot leave that
    // type: the combo is set back to "0" and locked.
    if (m_iOpt == 2 && m_sInType == QStringLiteral("0") && type != QStringLiteral("0") && dm &&
        OpenSQL(QStringLiteral("select isnull(useamt, 0) amt from T_Ihp_Inhospital where id = ") +
                    m_sInid,
                dm->qry1) &&
        dm->getFieldByName(QStringLiteral("amt")).toDouble() > 0) {
        ShowHintMessage(QStringLiteral("该病人已经预交过押金，不能修改住院类型，请先退还押金"),
                        true, 1500);
        cbbIntype->setQelValue(QStringLiteral("0"));
        cbbIntype->setEnabled(false);
    }
}

// Applies only when editing a stay that has an insurance record (flag 1, state not 9). The clerk
// is asked with No as the default, and the type reverts to the stored one unless the answer is
// Yes.
void TfInHospital::cbbPayTypeSelect()
{
    TDM *dm = GetDM();
    if (m_iOpt == 1 || m_sInid.isEmpty() || !dm)
        return;
    if (!OpenSQL(QStringLiteral("select state from t_yb_result where flag = 1 and state != 9 and "
                                "rrid =") +
                     m_sInid,
                 dm->qry1) ||
        dm->qry1->IsEmpty())
        return;
    if (GetAppPara()->qelMessageBox(
            QStringLiteral("请先撤销医保信息，再修改病人性质\r是：修改；否：取消"),
            MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        cbbPayType->setQelValue(m_sPatienttype);
}

// ---- saving

QString TfInHospital::quotedOrNull(const QString &id) const
{
    // A parsed id as text, or the word null for SQL.
    const QString v = idText(id);
    return v.isEmpty() ? QStringLiteral("null") : v;
}

// Marks every missing field before returning, then shows all errors and focuses the first. Name,
// age and ID number are checked only for a new patient; an age that is not a positive integer
// counts as missing.
bool TfInHospital::checkRequired()
{
    QWidget *first = nullptr;
    auto mark = [&first](auto *c, const QString &text) {
        c->SetError(true, text);
        if (!first)
            first = c;
    };
    if (m_sPatientID.isEmpty()) {
        if (btnName->text().trimmed().isEmpty())
            mark(btnName, QStringLiteral("姓名不可为空"));
        if (edtage->text().trimmed().toLongLong() <= 0)
            mark(edtage, QStringLiteral("年龄不可为空"));
        if (GetQelParam()->GetFlowParam(qel::params::kFlowIdNumberNeeded, 0) == 1 &&
            edtidcardno->text().trimmed().isEmpty())
            mark(edtidcardno, QStringLiteral("身份证不可为空"));
    }
    if (edtInCode->text().trimmed().isEmpty())
        mark(edtInCode, QStringLiteral("住院号不可为空"));
    if (cbbWard->QelValue().isEmpty())
        mark(cbbWard, QStringLiteral("入院病区不可为空"));
    if (cbbInway->QelValue().isEmpty())
        mark(cbbInway, QStringLiteral("入院方式不可为空"));
    if (cbbInZk->QelValue().isEmpty())
        mark(cbbInZk, QStringLiteral("入院状况不可为空"));
    if (cbbFee->QelValue().isEmpty())
        mark(cbbFee, QStringLiteral("护理等级不可为空"));
    if (cbbDept->QelValue().isEmpty())
        mark(cbbDept, QStringLiteral("入院科室不可为空"));
    if (cbbIntype->QelValue() == QStringLiteral("1")) {
        if (edtGuarantor->text().trimmed().isEmpty())
            mark(edtGuarantor, QStringLiteral("担保人不能为空"));
        if (edtGuarantorTel->text().trimmed().isEmpty())
            mark(edtGuarantorTel, QStringLiteral("担保电话不能为空"));
    }
    if (!first)
        return true;
    ShowFormErrors(QString());
    SetControlFocus(first);
    return false;
}

// The save works on this snapshot, not on the controls.
TAdmission TfInHospital::admission() const
{
    TAdmission a;
    a.adding = m_iOpt == 1;
    a.patientId = m_sPatientID;
    a.stayId = m_sInid;
    a.openState = m_iOpenState;
    a.openBed = m_iOpenBed;
    // A hidden patient button (edit mode) also counts as allowed.
    a.mayAddPatient = btnNewPat->isEnabled() || !btnNewPat->isVisible();
    a.requireDiseaseAndDoctor =
        GetQelParam()->GetFlowParam(qel::params::kFlowDiseaseAndDoctorNeeded, 0) == 1;
    a.rememberDefaults = m_sIniFlag == QStringLiteral("0");
    a.opterId = GetQelParam()->m_opterID;
    a.name = btnName->text().trimmed();
    a.card = edtCard->text().trimmed();
    a.birthday = cbbbirthday->date().startOfDay().toString(kDateFormat);
    a.sex = cbbSex->QelValue();
    a.typeId = cbbTypeid->QelValue();
    a.payType = cbbPayType->QelValue();
    a.certificateNo = edtCertificateno->text().trimmed();
    a.idCardNo = edtidcardno->text().trimmed();
    a.ageUnit = cbbAgeUnit->QelValue();
    a.iptimes = m_sIptimes.toInt();
    a.inCode = edtInCode->text().trimmed();
    a.patientNo = edtPatientNo->text().trimmed();
    a.inDate = dtpInDate->dateTime().toString(kDateFormat);
    a.inway = cbbInway->QelValue();
    a.wardId = cbbWard->QelValue();
    a.inZk = cbbInZk->QelValue();
    a.feeId = cbbFee->QelValue();
    a.feeName = cbbFee->currentText();
    a.deptId = cbbDept->QelValue();
    a.inDocId = btnInDoc->QelValue();
    a.zsDocId = btnZsDoc->QelValue();
    a.nurseId = btnNurse->QelValue();
    a.otherDocs = cmbDocs->QelValue();
    a.mzzd = bteMzzd->text().trimmed();
    a.zyzd = bteZyzd->text().trimmed();
    a.memo = edtMemo->text().trimmed();
    a.inType = cbbIntype->QelValue();
    a.guarantor = edtGuarantor->text().trimmed();
    a.guarantorTel = edtGuarantorTel->text().trimmed();
    a.guarantorUnit = edtGuarantorUnit->text().trimmed();
    a.invoiceType = cbbPrintDesign->QelValue();
    a.note1 = edtPnote1->text().trimmed();
    a.note2 = edtPnote2->text().trimmed();
    a.note3 = edtPnote3->text().trimmed();
    // The value of site field 3's lookup is sent as the disease id; its text goes in note3.
    a.diseaseId = edtPnote3->QelValue();
    a.diet = cbbDiet->QelValue();
    a.alertAmount = edtAlertAmt->text().trimmed();
    return a;
}

// The admission number: a used one is replaced by a free one or by the next preview. False
// when the save stops (a failed query, or the clerk declined the replacement).
bool TfInHospital::freeAdmissionNumber(TAdmission &a)
{
    // Readmission that keeps its code, or an empty number, skips the check.
    TqelParam *session = GetQelParam();
    TDM *dm = GetDM();
    const bool readmission =
        session->GetFlowParam(qel::params::kFlowReadmissionKeepsCode, 0) == 1 &&
        m_sIptimes.toInt() > 1;
    if (a.inCode.isEmpty() || readmission)
        return true;
    if (!OpenSQL(AdmissionNumberCountSql(a, a.inCode, false), dm->qry1))
        return false;
    if (dm->getFieldByName(QStringLiteral("count")).toLongLong() <= 0)
        return true;
    if (!OpenSQL(QStringLiteral("select pat.name,pat.cardno,isnull(pat.iptimes,0) iptimes,"
                                "pat.inhoscode incode ,inh.state   from t_cli_patient pat "
                                " left join t_ihp_inhospital inh on inh.patientid = "
                                "pat.id where 1=1 and inh.state = 4 and incode = ") +
                     SqlQuoted(a.inCode) + QStringLiteral(" and  pat.id = ") +
                     SqlQuoted(idText(a.patientId)),
                 dm->qry1))
        return false;
    // A number held by this patient's own discharged stay (state 4) is replaced without asking.
    // For any other holder the clerk is asked; No puts a fresh preview into the edit and stops the
    // save.
    if (dm->qry1->IsEmpty() &&
        GetAppPara()->qelMessageBox(QStringLiteral("住院号【") + a.inCode +
                                        QStringLiteral("】已存在！是否自动产生住院号并保存？"),
                                    MB_YESNO | MB_ICONQUESTION) != IDYES) {
        edtInCode->setText(session->genListCode(QStringLiteral("8040030"), true));
        return false;
    }
    QString incode = a.inCode;
    // Up to 1000 previews: each taken one is moved past with false. If all are taken, the last
    // preview is used anyway.
    for (int tries = 0; tries < 1000; ++tries) {
        incode = session->genListCode(QStringLiteral("8040030"), true);
        if (!OpenSQL(AdmissionNumberCountSql(a, incode, true), dm->qry1))
            return false;
        if (dm->getFieldByName(QStringLiteral("count")).toLongLong() == 0)
            break;
        session->genListCode(QStringLiteral("8040030"), false);
    }
    edtInCode->setText(incode);
    // Makes the post-save step in act_SaveExecute take this number from the list.
    m_sOldIncode = incode;
    a.inCode = incode;
    return true;
}

// What the statements need from the server: new ids, the new patient's code and card row,
// the edited stay's state and nursing grade. False when the save stops.
bool TfInHospital::findForSave(const TAdmission &a, TAdmissionFound &found)
{
    // A new patient's card must belong to nobody. The stay gets a new key only when adding, and
    // the new patient gets a key, a unique code and pinyin/wb codes of the name.
    TAppPara *para = GetAppPara();
    TDM *dm = GetDM();
    const auto count = [&] { return dm->getFieldByName(QStringLiteral("count")).toLongLong(); };
    const bool newPatient = a.patientId.isEmpty();
    if (newPatient && !a.card.isEmpty()) {
        if (!OpenSQL(QStringLiteral("select count(*) count from t_cli_patient where cardno = ") +
                         SqlQuoted(a.card),
                     dm->qry1))
            return false;
        if (count() != 0) {
            edtCard->SetError(true, QStringLiteral("卡号已存在"));
            ShowHintMessage(QStringLiteral("该卡号已属于另一位病人，无法继续添加病人"), true, 1500);
            return false;
        }
    }
    found.stayId = a.adding ? QString::number(para->GetKeyID()) : m_sInid;
    if (newPatient) {
        if (!a.card.isEmpty()) {
            if (!OpenSQL(QStringLiteral("select count(*) count from T_Bas_Card where  "
                                        "cardclassid=0 and cardno = ") +
                             SqlQuoted(a.card),
                         dm->qry1))
                return false;
            // Records whether the card table already has this card in class 0.
            found.cardRowExists = count() > 0;
        }
        found.newPatientId = QString::number(para->GetKeyID());
        if (!OpenSQL(QStringLiteral("exec p_genOnlyCode t_cli_patient,code,'',1"), dm->qry1))
            return false;
        found.patientCode = dm->getFieldByName(QStringLiteral("code")).trimmed();
        found.pinyin = GetQelParam()->getPinyin(a.name, found.wb);
    }
    if (a.adding)
        return true;
    if (!OpenSQL(StayStateSql(a), dm->qry1))
        return false;
    // The stay's state and bed must still be what initFm read; if another window moved or bedded
    // the patient since, the save is refused.
    if (dm->qry1->IsEmpty() ||
        StrToIntDef(dm->getFieldByName(QStringLiteral("state")).trimmed(), -1) != m_iOpenState ||
        RowId(dm->getFieldByName(QStringLiteral("bedid"))).value_or(0) != m_iOpenBed) {
        ShowHintMessage(StayChangedRefusal(), true, 1500);
        return false;
    }
    if (!OpenSQL(NursingGradeSql(a), dm->qry1))
        return false;
    if (!dm->qry1->IsEmpty()) {
        found.oldFeeId = dm->getFieldByName(QStringLiteral("feeid")).trimmed();
        // The nursing grade before the edit, when the stay has one.
        found.oldFeeName = dm->getFieldByName(QStringLiteral("hlname"));
    }
    return true;
}

// The order matters: local rules, the server's check procedure, required fields, case number,
// admission number, then the ids and the transaction. Any failure before the transaction writes
// nothing, and the event lock makes a second save that arrives while this one runs do nothing.
bool TfInHospital::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    TqelParam *session = GetQelParam();
    TAppPara *para = GetAppPara();
    TDM *dm = GetDM();
    if (!dm || !para || (m_iOpt != 1 && m_iOpt != 2))
        return false;
    TAdmission a = admission();
    if (const QString refusal = AdmissionChecks(a); !refusal.isEmpty()) {
        ShowHintMessage(refusal, true, 1500);
        return false;
    }
    if (!exeCommProc(AdmissionIsSaveCall(a, m_sInid), false)) {
        SetControlFocus(btnName);
        return false;
    }
    if (!checkRequired())
        return false;
    if (!a.patientNo.isEmpty()) {
        // Any existing stay already holding the case number blocks the save.
        if (!OpenSQL(CaseNumberCountSql(a), dm->qry1))
            return false;
        if (dm->getFieldByName(QStringLiteral("count")).toLongLong() >= 1) {
            ShowHintMessage(QStringLiteral("此病案号已被人使用！"), false, 1500);
            return false;
        }
    }
    // A kept case-number preview is taken from its list here, before the transaction runs.
    if (a.adding && !a.patientNo.isEmpty() &&
        a.patientNo == session->genListCode(QStringLiteral("8040031"), true))
        session->genListCode(QStringLiteral("8040031"), false);
    if (!freeAdmissionNumber(a))
        return false;

    // The statements, in one transaction that starts with the server's checks again.
    TAdmissionFound found;
    // The statement builder also receives the key generator, for any further new rows it needs.
    if (!findForSave(a, found))
        return false;
    *m_sqlList = AdmissionStatements(a, found, [para] { return para->GetKeyID(); });
    if (!TransSQL(*m_sqlList))
        return false; // nothing was written: the ids this attempt generated are forgotten
    if (a.patientId.isEmpty())
        m_sPatientID = found.newPatientId;
    m_sInid = found.stayId;
    setShortMessage(m_sInid, QStringLiteral("5"));
    // The deposit dialog opens only after adding, with the box ticked and enabled, and when the
    // billing module provides it.
    if (a.adding && chkDeposit->isChecked() && chkDeposit->isEnabled()) {
        if (TQelForm *deposit = qel::module::MakeLentDialog(QStringLiteral("TfDeposit"), nullptr)) {
            if (deposit->initFm(1, m_sInid, 0))
                ShowModalDialog(deposit);
            delete deposit;
        }
    }
    // Takes the previewed admission number from the list only when the saved number is that
    // preview.
    if (a.adding && a.inCode == m_sOldIncode)
        session->genListCode(QStringLiteral("8040030"), false);
    QString typeNote;
    // When editing with repricing or per-type items on, a changed patient type adds a note to the
    // hint and the log.
    if (!a.adding &&
        (session->GetFlowParam(qel::params::kFlowRepriceOnChange, 0) == 1 ||
         session->GetFlowParam(qel::params::kFlowPatientTypeItems, 0) == 1) &&
        a.payType != m_sPatienttype)
        typeNote = QStringLiteral("【病人性质由(") + m_sPatienttypename + QStringLiteral(")改成(") +
                   cbbPayType->currentText() + QStringLiteral(")】");
    const QString verb = a.adding ? QStringLiteral("增加") : QStringLiteral("修改");
    ShowHintMessage(verb + QStringLiteral("住院病人：") + a.name + QStringLiteral(" 成功") +
                        (typeNote.isEmpty()
                             ? QString()
                             : QStringLiteral("\r\n病人性质已改变 请重新修改处方！")),
                    false, 1500);
    SetLogByDB(verb + QStringLiteral("住院病人") + a.name + typeNote, m_sInid);
    registerInsurance();
    m_isOK = true;
    // Closes a modal showing with result 1; when the window is not shown, or already has a result,
    // only m_isOK tells the caller.
    if (ModalResult() == 0 && isVisible())
        setModalResult(1);
    return true;
}

// Registers the stay with the pay type's insurer (operation 2500) unless the type has no connector
// or an insurance record in state 0 or above exists.
void TfInHospital::registerInsurance()
{
    QString name;
    TDM *dm = GetDM();
    if (TConnectorList::GetInstance()->GetPayTypeID(cbbPayType->QelValue(), name).isEmpty() || !dm)
        return;
    if (!OpenSQL(QStringLiteral("select state from t_yb_result where flag = 1 and state != 9 and "
                                "rrid =") +
                     m_sInid,
                 dm->qry1))
        return;
    if (!dm->qry1->IsEmpty() && dm->getFieldByName(QStringLiteral("state")).toInt() >= 0)
        return;
    if (callInsurer(cbbPayType->QelValue(), 2500, name) >= 0)
        ShowHintMessage(name + QStringLiteral("住院登记成功"), false, 1500);
}

// -1 when the type has no connector id or the login fails; otherwise the connector's answer, sent
// with the stay id as rrid and flag 1.
int TfInHospital::callInsurer(const QString &patientType, int operation, QString &name)
{
    const QString id = TConnectorList::GetInstance()->GetPayTypeID(patientType, name);
    if (id.isEmpty())
        return -1;
    TConnector *c = OpenInsuranceConnector(id);
    if (!LoginInsuranceConnector(c))
        return -1;
    c->clearParam();
    c->AddParam(QStringLiteral("rrid"), m_sInid);
    c->AddParam(QStringLiteral("flag"), QStringLiteral("1"));
    return c->Connectors(operation, QString());
}

// ---- the admission request

int TfInHospital::GetFmMess(QObject *Sender, TQelfmMess &ReMess)
{
    // A hand-value message opens the window for adding, with no ward, so the first ward is used. A
    // record in sValue can preset the patient, the department and the doctor, who becomes both
    // attending and outpatient doctor. -1 means init failed; otherwise 1, however the dialog ends.
    if (ReMess.iMessType != qel::fmmess::kHandValue)
        return TQelIhpFrom::GetFmMess(Sender, ReMess);
    if (!initFm(1, QString(), int(ReMess.iPrivilegeID), QString()))
        return -1;
    if (!ReMess.sValue.trimmed().isEmpty()) {
        TQelResolve record;
        record.init(ReMess.sValue);
        record.next();
        const QString patient = idText(record.getValue(QStringLiteral("PatientID")));
        const QString doc = idText(record.getValue(QStringLiteral("DocID")));
        const QString dept = idText(record.getValue(QStringLiteral("DeptID")));
        if (!patient.isEmpty())
            LoadPatient(patient, false);
        if (!dept.isEmpty())
            cbbDept->setQelValue(dept);
        if (!doc.isEmpty()) {
            btnZsDoc->SetValue(doc, true);
            btnInDoc->SetValue(doc, true);
        }
    }
    ShowModalDialog(this);
    return 1;
}

namespace qel::inpatient
{
// Registers the window factory and a lent-dialog factory that gives the new window the calling
// owner.
void RegisterInHospital()
{
    qel::module::SetWindow(QStringLiteral("TfInHospital"), [] { return new TfInHospital; });
    qel::module::SetLentDialog(QStringLiteral("TfInHospital"),
                               [](QWidget *owner) { return new TfInHospital(owner); });
}
} // namespace qel::inpatient
