/*
 * Builds and runs the patient window. It is a three-tab form of labeled edits, lookups and combos
 * that adds a patient (mode 1), modifies one by id (mode 2) or issues a card for a given number
 * (mode 4). initFm records the mode, reloads every lookup through initControl, then runs the fill
 * for that mode; initModify reads the row through a named resource SQL and maps columns onto
 * editors through paired tables. Saving runs CheckFMErr, builds the patient insert or update in
 * the session's TResSql and asks PlanCardLink for the card statements. It then commits guard,
 * patient and card statements in one transaction before uploading the photo and writing the card.
 * Another window can open it modally through GetFmMess and gets the saved id back in the message
 * value.
 */
#include "modules/master/people/patient_dialog.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "core/session/flow_params.h"
#include "core/session/form_messages.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "core/transport/tcp_client.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/master/dictionaries/member_type_view.h"
#include "modules/master/dictionaries/signed_unit_dialog.h"
#include "modules/master/people/cards/vip_card.h"
#include "modules/master/people/member_card.h"
#include "modules/master/people/patient_record.h"
#include "modules/master/people/widgets/card_connectors.h"
#include "modules/master/people/widgets/set_password.h"
#include "modules/master/privilege_ids.h"
#include "modules/shared/baseforms/code_dialog.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "modules/shared/baseforms/read_card.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/string_list.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolButton>

namespace rights = qel::master::rights;

using qel::baseforms::CountOf;
using qel::baseforms::SetLookupValue;

namespace
{
// The application's TCP client, or null when there are no application parameters; the number
// proposal, photo transfer and card planning receive it as is.
TkivTCPClient *patientClient()
{
    TAppPara *para = GetAppPara();
    return para ? para->ATCPClient.data() : nullptr;
}

// Both helpers return the editor's stored value trimmed, not its shown text; the checks and the
// save compare and store these values.
QString lookupValue(const TkivButtonedEdit *e) { return e->QelValue().trimmed(); }
QString comboValue(const TkivComboEdit *e) { return e->QelValue().trimmed(); }
} // namespace

// Lays the three tabs out on a fixed grid of three columns (x 80, 330 and 560) with rows 32 pixels
// apart, and wires each editor to its handler. Lookup data is not loaded here but in initControl
// on every initFm; FormCreate and LoadBackground run last, once all widgets exist.
TfPatient::TfPatient(QWidget *parent, qint64 tag) : TfInputBase(parent, tag)
{
    setObjectName(QStringLiteral("fPatient"));
    setWindowTitle(QStringLiteral("病人信息"));
    resize(760, 520);
    PageControl1 = new QTabWidget(pnlClient);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(4, 4, 740, 400);
    auto *ts1 = new QWidget();
    auto *ts2 = new QWidget();
    auto *ts3 = new QWidget();
    PageControl1->addTab(ts1, QStringLiteral("基本信息  "));
    PageControl1->addTab(ts2, QStringLiteral("附加信息  "));
    PageControl1->addTab(ts3, QStringLiteral("档案信息  "));

    const int c1 = 80, c2 = 330, c3 = 560;
    // The number comes from proposeNumber and cannot be typed; CheckFMErr still rejects more than
    // 18 characters.
    edtcode = edit(ts1, "edtcode", QStringLiteral("编　　号："), 18, c1, 10, 150);
    edtcode->setQelNeeded(true);
    edtcode->setEnabled(false);
    edtname = edit(ts1, "edtname", QStringLiteral("姓　　名："), 25, c2, 10, 150);
    edtname->setQelNeeded(true);
    edtidcardno = edit(ts1, "edtidcardno", QStringLiteral("身份证号："), 18, c3, 10, 150);
    kivSpeedButton1 = new QToolButton(ts1);
    kivSpeedButton1->setObjectName(QStringLiteral("kivSpeedButton1"));
    kivSpeedButton1->setText(QStringLiteral("读"));
    kivSpeedButton1->setToolTip(QStringLiteral("读身份证"));
    kivSpeedButton1->setGeometry(c3 + 152, 10, 22, 22);
    SetComponentTag(kivSpeedButton1, rights::kNationQuickAdd);
    edtage = edit(ts1, "edtage", QStringLiteral("年　　龄："), 3, c1, 42, 90);
    // Age accepts 0 to 999 only and starts at 1 until a birthday, an id number or a loaded row
    // sets it.
    edtage->setValidator(new QIntValidator(0, 999, edtage));
    edtage->setText(QStringLiteral("1"));
    cbbAgeUnit = combo(ts1, "cbbAgeUnit", QString(), c1 + 92, 42, 58);
    cbbbirthday = new TkivDateTimeEdit(ts1);
    cbbbirthday->setObjectName(QStringLiteral("cbbbirthday"));
    cbbbirthday->setQelLabelPosition(lpLeft);
    cbbbirthday->setQelCaption(QStringLiteral("出生日期："));
    cbbbirthday->setQelLabelVisible(true);
    cbbbirthday->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    cbbbirthday->setGeometry(c2, 42, 150, 22);
    // Loaded is called only after caption, position and geometry are set, the same order the combo
    // helper uses.
    cbbbirthday->Loaded();
    cbbsex = combo(ts1, "cbbsex", QStringLiteral("性　　别："), c3, 42, 150);
    cbbsex->setQelNeeded(true);
    btnmarriage = lookup(ts1, "btnmarriage", QStringLiteral("婚姻状况："), c1, 74, 150);
    btnbloodtype = lookup(ts1, "btnbloodtype", QStringLiteral("血　　型："), c2, 74, 150);
    btncountry = lookup(ts1, "btncountry", QStringLiteral("国　　籍："), c3, 74, 128);
    // Each "+" button sits two pixels right of a lookup made 128 wide (c3 + 130). Its right id is
    // read back through ComponentTag when AddCodeToLookup runs.
    btnCountryAdd = addButton(ts1, "btnCountryAdd", c3 + 130, 74, rights::kCountryQuickAdd);
    btnnation = lookup(ts1, "btnnation", QStringLiteral("民　　族："), c1, 106, 128);
    btnNationAdd = addButton(ts1, "btnNationAdd", c1 + 130, 106, rights::kNationQuickAdd);
    btnpatienttype = lookup(ts1, "btnpatienttype", QStringLiteral("病人性质："), c2, 106, 150);
    btnmstype = lookup(ts1, "btnmstype", QStringLiteral("媒介来源："), c3, 106, 128);
    btnMstypeAdd = addButton(ts1, "btnMstypeAdd", c3 + 130, 106, rights::kMediaSourceQuickAdd);
    edtcardno = edit(ts1, "edtcardno", QStringLiteral("就诊卡号："), 20, c1, 138, 150);
    btnsignedunitid = lookup(ts1, "btnsignedunitid", QStringLiteral("签约单位："), c2, 138, 128);
    btnSignedUnitAdd =
        addButton(ts1, "btnSignedUnitAdd", c2 + 130, 138, rights::kSignedUnitQuickAdd);
    // One column of the unit lookup list is hidden; the unit SQL selects id then name, and the
    // save stores the id.
    btnsignedunitid->QelHideColCount = 1;
    btntypeid = lookup(ts1, "btntypeid", QStringLiteral("会员类型："), c3, 138, 130);
    btntypeid->QelHideColCount = 1;
    btnTypeSet = new QToolButton(ts1);
    btnTypeSet->setObjectName(QStringLiteral("btnTypeSet"));
    btnTypeSet->setText(QStringLiteral("..."));
    btnTypeSet->setGeometry(c3 + 132, 138, 22, 22);
    SetComponentTag(btnTypeSet, rights::kMemberTypeQuickAdd);
    edtscore = edit(ts1, "edtscore", QStringLiteral("会员积分："), 0, c1, 170, 150);
    edtscore->setEnabled(false);
    edtcellphoneno = edit(ts1, "edtcellphoneno", QStringLiteral("移动电话："), 20, c2, 170, 150);
    // Mobile numbers take digits only, from none up to 20, the same as the edit's maximum length.
    edtcellphoneno->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,20}")), edtcellphoneno));
    edthometelno = edit(ts1, "edthometelno", QStringLiteral("家庭电话："), 20, c3, 170, 150);
    edthomeaddr = edit(ts1, "edthomeaddr", QStringLiteral("家庭地址："), 50, c1, 202, 400);
    edtpinyin = edit(ts1, "edtpinyin", QStringLiteral("拼　　音："), 25, c1, 234, 150);
    edtwb = edit(ts1, "edtwb", QStringLiteral("五　　笔："), 25, c2, 234, 150);

    edtcertificateno = edit(ts2, "edtcertificateno", QStringLiteral("证 件 号："), 30, c1, 10, 150);
    edtunitname = edit(ts2, "edtunitname", QStringLiteral("工作单位："), 50, c2, 10, 150);
    edtworkaddr = edit(ts2, "edtworkaddr", QStringLiteral("工作地址："), 50, c3, 10, 150);
    edtemail = edit(ts2, "edtemail", QStringLiteral("电子邮箱："), 50, c1, 42, 150);
    btnprofession = lookup(ts2, "btnprofession", QStringLiteral("职　　业："), c2, 42, 128);
    btnProfessionAdd =
        addButton(ts2, "btnProfessionAdd", c2 + 130, 42, rights::kProfessionQuickAdd);
    edtareaid = lookup(ts2, "edtareaid", QStringLiteral("区　　域："), c3, 42, 128);
    btnAreaAdd = addButton(ts2, "btnAreaAdd", c3 + 130, 42, rights::kAreaQuickAdd);
    btnsalesman = lookup(ts2, "btnsalesman", QStringLiteral("业 务 员："), c1, 74, 150);
    edtqq = edit(ts2, "edtqq", QStringLiteral("Q     Q："), 20, c2, 74, 150);
    edthomezip = edit(ts2, "edthomezip", QStringLiteral("家庭邮编："), 10, c3, 74, 150);
    editlinkmanname = edit(ts2, "editlinkmanname", QStringLiteral("联系姓名："), 15, c1, 106, 150);
    edtlinkmantelno = edit(ts2, "edtlinkmantelno", QStringLiteral("联系电话："), 20, c2, 106, 150);
    edtlinkmanrelation =
        edit(ts2, "edtlinkmanrelation", QStringLiteral("联系人关系："), 10, c3, 106, 150);
    ckbreceivemsgflag = new QCheckBox(QStringLiteral("短信接收"), ts2);
    ckbreceivemsgflag->setObjectName(QStringLiteral("ckbreceivemsgflag"));
    ckbreceivemsgflag->setGeometry(c1, 138, 100, 22);
    ckbreceiveqqflag = new QCheckBox(QStringLiteral("消息接收"), ts2);
    ckbreceiveqqflag->setObjectName(QStringLiteral("ckbreceiveqqflag"));
    ckbreceiveqqflag->setGeometry(c2, 138, 100, 22);
    // The three note editors get no caption here; initNotere shows only those that have a code 1
    // to 3 row and captions them from it.
    edtPnote1 = edit(ts2, "edtPnote1", QString(), 10, c1, 170, 150);
    edtPnote2 = edit(ts2, "edtPnote2", QString(), 10, c2, 170, 150);
    edtPnote3 = edit(ts2, "edtPnote3", QString(), 10, c3, 170, 150);
    btnPatm = new QToolButton(ts2);
    btnPatm->setObjectName(QStringLiteral("btnPatm"));
    btnPatm->setText(QStringLiteral("..."));
    btnPatm->setGeometry(c3 + 152, 170, 22, 22);
    SetComponentTag(btnPatm, rights::kPatientNotesQuickAdd);
    // The panel for renaming the note captions stays hidden until btnPatm opens it through
    // showNotePanel; OK saves through SaveNoteNames, and Cancel only hides it.
    pnNoteCon = new QGroupBox(QStringLiteral("自定义属性名称"), ts2);
    pnNoteCon->setObjectName(QStringLiteral("pnNoteCon"));
    pnNoteCon->setGeometry(c1, 200, 560, 140);
    edtpn1 = edit(pnNoteCon, "edtpn1", QString(), 10, 230, 20, 150);
    edtpn2 = edit(pnNoteCon, "edtpn2", QString(), 10, 230, 50, 150);
    edtpn3 = edit(pnNoteCon, "edtpn3", QString(), 10, 230, 80, 150);
    btnNoteOk = new QPushButton(QStringLiteral("确定"), pnNoteCon);
    btnNoteOk->setObjectName(QStringLiteral("btnNoteOk"));
    btnNoteOk->setGeometry(400, 108, 70, 24);
    btnNoteCancel = new QPushButton(QStringLiteral("取消"), pnNoteCon);
    btnNoteCancel->setObjectName(QStringLiteral("btnNoteCancel"));
    btnNoteCancel->setGeometry(480, 108, 70, 24);
    pnNoteCon->hide();

    // The third tab's record lookups are loaded by InitHisCodeLookupEdit in initControl, unlike
    // the code-class lookups of the first two tabs.
    btnSIDtype = lookup(ts3, "btnSIDtype", QStringLiteral("证件类型:"), c1, 10, 150);
    edtSidcardno = edit(ts3, "edtSidcardno", QStringLiteral("证件号码："), 50, c2, 10, 150);
    btnMJ = lookup(ts3, "btnMJ", QStringLiteral("密    级:"), c3, 10, 150);
    cbbsftx = combo(ts3, "cbbsftx", QStringLiteral("是否特需："), c1, 42, 150);
    cbbdqbs = combo(ts3, "cbbdqbs", QStringLiteral("地区标志:"), c2, 42, 150);
    cbbsqgd = combo(ts3, "cbbsqgd", QStringLiteral("归    档："), c3, 42, 150);
    edtfkdq = edit(ts3, "edtfkdq", QStringLiteral("发卡地区:"), 20, c1, 74, 150);
    edtholdadd = edit(ts3, "edtholdadd", QStringLiteral("户籍地址:"), 15, c2, 74, 150);
    edtholdnumber = edit(ts3, "edtholdnumber", QStringLiteral("户籍邮箱:"), 20, c3, 74, 150);
    edtnowadd = edit(ts3, "edtnowadd", QStringLiteral("现居住地:"), 50, c1, 106, 400);
    btneducation = lookup(ts3, "btneducation", QStringLiteral("学    历："), c1, 138, 150);
    btnABOxx = lookup(ts3, "btnABOxx", QStringLiteral("ABO 血型："), c2, 138, 150);
    btnrhxx = lookup(ts3, "btnrhxx", QStringLiteral("RH  血型："), c3, 138, 150);
    auto *photoBox = new QGroupBox(QStringLiteral("双击选择病人照片"), ts3);
    photoBox->setGeometry(c1, 170, 160, 180);
    imgpat = new QLabel(photoBox);
    imgpat->setObjectName(QStringLiteral("imgpat"));
    imgpat->setGeometry(8, 20, 144, 152);
    imgpat->setScaledContents(true);
    // The filter turns a double click on the picture into a file pick; see eventFilter.
    imgpat->installEventFilter(this);

    chkSetPassword = new QCheckBox(QStringLiteral("设置密码"), pnlClient);
    chkSetPassword->setObjectName(QStringLiteral("chkSetPassword"));
    chkSetPassword->setGeometry(10, 410, 100, 22);
    // The box is shown only by initAdd, so the password option applies to new patients. Its state
    // is read from, and written back to, the BasParam ICCardSetPassword ini value.
    chkSetPassword->hide();

    // The age link is given a query runner that returns the first row as field name to string, or
    // nullopt when the query fails or returns nothing.
    m_ageLink = std::make_unique<qel::people::TAgeBirthdayLink>(
        [this](const QString &sql) -> std::optional<QVariantMap> {
            TADOQuery q;
            if (!OpenSQL(sql, &q) || q.IsEmpty())
                return std::nullopt;
            QVariantMap row;
            for (int i = 0; i < q.FieldCount(); ++i)
                row.insert(q.Fields(i)->FieldName(), q.Fields(i)->AsString());
            return row;
        });

    // Every change of the name refills edtpinyin and edtwb from it.
    connect(edtname, &QLineEdit::textChanged, this,
            [this] { qel::baseforms::FillInitials(edtname, edtpinyin, edtwb); });
    // idCardChanged, ageChanged and cardLeft run when editing finishes, not on each key; unit and
    // birthday changes run at once.
    connect(edtidcardno, &QLineEdit::editingFinished, this, [this] { idCardChanged(); });
    connect(edtage, &QLineEdit::editingFinished, this, [this] { ageChanged(); });
    connect(cbbAgeUnit, &QComboBox::currentIndexChanged, this, [this] { ageChanged(); });
    connect(cbbbirthday, &QDateTimeEdit::dateTimeChanged, this, [this] { birthdayChanged(); });
    connect(edtcardno, &QLineEdit::editingFinished, this, [this] { cardLeft(); });
    // The card box gets the filter so a double click opens the card list through PickCard.
    edtcardno->installEventFilter(this);
    connect(kivSpeedButton1, &QToolButton::clicked, this, [this] { ReadIdCard(); });
    connect(btnPatm, &QToolButton::clicked, this, [this] { showNotePanel(); });
    connect(btnNoteOk, &QPushButton::clicked, this, [this] { SaveNoteNames(); });
    connect(btnNoteCancel, &QPushButton::clicked, pnNoteCon, &QWidget::hide);
    // Each row ties a quick-add button to its lookup, the code class id and the caption passed to
    // AddCodeToLookup. The lambda captures the row by value, so it stays valid after the array
    // goes.
    const struct {
        QToolButton *button;
        TkivButtonedEdit *lookup;
        const char *classId, *className;
    } codeAdds[] = {
        {btnMstypeAdd, btnmstype, "16", "媒介来源"},
        {btnNationAdd, btnnation, "17", "民族"},
        {btnCountryAdd, btncountry, "18", "国家"},
        {btnProfessionAdd, btnprofession, "19", "职业"},
        {btnAreaAdd, edtareaid, "64", "区域"},
    };
    for (const auto &a : codeAdds)
        connect(a.button, &QToolButton::clicked, this, [this, a] {
            qel::baseforms::AddCodeToLookup(this, a.lookup, ComponentTag(a.button),
                                            QString::fromLatin1(a.classId),
                                            QString::fromUtf8(a.className));
        });
    connect(btnSignedUnitAdd, &QToolButton::clicked, this, [this] { addSignedUnit(); });
    // The member type settings window runs modally and is destroyed on close; the type lookup
    // keeps its list until the next initFm loads it again.
    connect(btnTypeSet, &QToolButton::clicked, this, [this] {
        auto settings = std::make_unique<TfMarketingStrategy>();
        qel::baseforms::ShowModalDialog(settings.get());
    });
    // Each click writes 1 or 0 at once, so the choice carries over to the next add and to the next
    // time the window opens.
    connect(chkSetPassword, &QCheckBox::clicked, this, [](bool on) {
        if (TqelParam *session = GetQelParam())
            session->qelIni()->writeIni(QStringLiteral("BasParam"),
                                        QStringLiteral("ICCardSetPassword"),
                                        on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    // Reload takes the bound grid's current card number first, because initModify's query uses
    // m_sCardNo, then reopens that row in modify mode; without a bound grid nothing happens.
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    ac_Reload->OnExecute = [this](QObject *) {
        TkivInputGrid *sg = BoundGrid();
        if (!sg)
            return;
        // m_sCardNo is set only here; other callers of initFm leave the value from the last
        // reload.
        m_sCardNo = sg->GetValue(QStringLiteral("cardno")).trimmed();
        m_isNoErr = initFm(2, sg->GetValue(QStringLiteral("id")).trimmed(), int(m_iPrivilegeID));
    };
    FormCreate();
    LoadBackground();
}

// Every child's connections to this window are dropped before the base destructor deletes the
// children.
TfPatient::~TfPatient()
{
    // Focus leaves the editors while the widgets go: their handlers must not run then.
    const QList<QObject *> children = findChildren<QObject *>();
    for (QObject *child : children)
        QObject::disconnect(child, nullptr, this, nullptr);
}

// Line edits are always 22 pixels high at the given position; the caption and maximum length go to
// NewEditOn unchanged.
TkivLabeledEdit *TfPatient::edit(QWidget *page, const char *name, const QString &caption,
                                 int maxLength, int x, int y, int w)
{
    return NewEditOn(page, name, caption, maxLength, QRect(x, y, w, 22));
}

QToolButton *TfPatient::addButton(QWidget *page, const char *name, int x, int y, qint64 tag)
{
    auto *b = new QToolButton(page);
    b->setObjectName(QLatin1String(name));
    b->setText(QStringLiteral("+"));
    b->setGeometry(x, y, 22, 22);
    SetComponentTag(b, tag);
    return b;
}

// Opens the signed-unit window in add mode; nothing changes when its init fails or it is closed
// without OK. After an OK the lookup SQL is set again, and the new unit's m_sOnlyid is selected.
void TfPatient::addSignedUnit()
{
    auto unit = std::make_unique<TfSigndeUnit>(nullptr, ComponentTag(btnSignedUnitAdd));
    if (!unit->initFm(1, QString(), rights::kSignedUnitMenu))
        return;
    qel::baseforms::ShowModalDialog(unit.get());
    if (!unit->m_isOK)
        return;
    // The units in use again, the new one among them.
    btnsignedunitid->QelInputPara()->setQelFieldSQL(
        QStringLiteral("select id,name from dbo.T_Bas_Signed_Unit where state=0"));
    btnsignedunitid->SetValue(unit->m_sOnlyid.trimmed(), true);
}

TkivButtonedEdit *TfPatient::lookup(QWidget *page, const char *name, const QString &caption,
                                    int x, int y, int w)
{
    return NewLookupOn(page, name, caption, QRect(x, y, w, 22));
}

// The label is shown only when there is a caption, as for cbbAgeUnit, which sits right of the age
// edit with none.
TkivComboEdit *TfPatient::combo(QWidget *page, const char *name, const QString &caption, int x,
                                int y, int w)
{
    auto *e = new TkivComboEdit(page);
    e->setObjectName(QLatin1String(name));
    e->setQelLabelPosition(lpLeft);
    e->setQelCaption(caption);
    e->setQelLabelVisible(!caption.isEmpty());
    e->setGeometry(x, y, w, 22);
    e->Loaded();
    return e;
}

// ---- opening

void TfPatient::initControl()
{
    // Runs on every initFm, so the lists follow the current codes. Nine code-class lookups take
    // their class ids from this table; btnmarriage's class id is passed as written.
    const std::pair<TkivButtonedEdit *, const char *> codes[] = {
        {btnnation, "17"},     {btnbloodtype, "21"},  {btnmstype, "16"},
        {btncountry, "18"},    {btnprofession, "19"}, {btnmarriage, "@sys_20"},
        {btnpatienttype, "15"}, {btnsalesman, "62"},  {edtareaid, "64"},
    };
    for (const auto &[e, cls] : codes)
        InitCodeLookupEdit(e, QString::fromLatin1(cls), true);
    // The patient type takes its default before any row is loaded, so a new patient starts with
    // it.
    btnpatienttype->SetDefaultValue();
    // If the age-unit list fails to open, initControl stops here. The record lookups, fixed
    // combos, signed units, birthday, sex list, member types and password box are then left as
    // they were.
    if (!cbbAgeUnit->OpenData(QStringLiteral("select code ,name from t_bas_code_detail  where "
                                             "state = 0  and classid = 22 order by orderno,code"),
                              false))
        return;
    const std::pair<TkivButtonedEdit *, const char *> records[] = {
        {btnSIDtype, "zjlx"}, {btnMJ, "mj"}, {btnABOxx, "abo"}, {btnrhxx, "rh"},
        {btneducation, "education"},
    };
    for (const auto &[e, cls] : records)
        InitHisCodeLookupEdit(e, QString::fromLatin1(cls), true);
    // The three fixed lists are built from union selects (sqgd 0 or 1, dqbs 1 to 3, sftx 0 or 1);
    // the code chosen is what the save stores.
    cbbsqgd->OpenData(QStringLiteral("select 0 code,'不归档'  name union all select  1,'默认归档'"),
                      false);
    cbbdqbs->OpenData(QStringLiteral("select 1 code,'本市'  name union all select  2 e,'外地' "
                                     "union all select 3,'港澳台' "),
                      false);
    cbbsftx->OpenData(QStringLiteral("select 0 code,'非特需'  name union all select  1,'特需'"),
                      false);
    btnsignedunitid->QelInputPara()->setQelFieldSQL(
        QStringLiteral("select id,name from dbo.T_Bas_Signed_Unit where state=0"));
    // The birthday starts at today each time; in modify mode initModify then sets it from the row.
    cbbbirthday->setDate(QDate::currentDate());
    LoadComboCodeDetail(cbbsex, QStringLiteral("13"));
    loadMemberTypes();
    const QString ticked = GetQelParam()->qelIni()->readIni(QStringLiteral("BasParam"),
                                                            QStringLiteral("ICCardSetPassword"),
                                                            QStringLiteral("0"));
    // Only a trimmed "1" ticks the box; a missing value reads as "0".
    chkSetPassword->setChecked(ticked.trimmed() == QLatin1String("1"));
}

// Member types depend on the card class: PatientMemberType gets m_sCardClass quoted. The lookup
// takes its default only when SQL was produced; if the resource code can't be set, the lookup
// keeps its previous SQL.
void TfPatient::loadMemberTypes()
{
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("cbb"), QStringLiteral("PatientMemberType")))
        return;
    session->qelResSql()->AddParam(QStringLiteral("cardclass"), m_sCardClass, qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    btntypeid->QelInputPara()->setQelFieldSQL(sql);
    if (!sql.isEmpty())
        btntypeid->SetDefaultValue();
}

// Mode 4 issues a card for the number in sValue, 1 adds, and 2 modifies the patient id in sValue.
// Any other mode only reloads controls and notes. The card box is cleared first so a previous
// patient's number cannot linger, and initNotere runs after every fill that succeeds.
bool TfPatient::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    m_iOpt = iOpt;
    m_sInitValues = sValue;
    m_iPrivilegeID = iPrivilegeID;
    initControl();
    edtcardno->clear();
    // In card-issue mode the number is fixed and locked. m_sInitValues is cleared because sValue
    // held a card, not a patient id; an empty number is refused with a hint and initFm returns
    // false.
    if (iOpt == 4) {
        if (sValue.trimmed().isEmpty()) {
            ShowHintMessage(QStringLiteral("请选择要发行的会员卡号"), false, 1500);
            return false;
        }
        edtcardno->setText(sValue.trimmed());
        edtcardno->setEnabled(false);
        m_sInitValues.clear();
        SetCaptionMark(QStringLiteral("【增加】"));
        proposeNumber();
        emptyAddBoxes();
    } else if (iOpt == 1) {
        if (!initAdd())
            return false;
    } else if (iOpt == 2) {
        if (!initModify(sValue))
            return false;
    }
    initNotere();
    return true;
}

// Only hand-value messages are handled here; all others go to the base. An empty value opens an
// add and any other a modify of that id. The window then runs modally with continuous add off; on
// OK it returns 1 with the saved id in ReMess.sValue, otherwise -1. For example, a value of "1024"
// modifies patient 1024 and returns "1024" after the save.
int TfPatient::GetFmMess(QObject *Sender, TQelfmMess &ReMess)
{
    if (ReMess.iMessType != qel::fmmess::kHandValue)
        return TfInputBase::GetFmMess(Sender, ReMess);
    const QString value = ReMess.sValue.trimmed();
    if (!initFm(value.isEmpty() ? 1 : 2, value, int(ReMess.iPrivilegeID)))
        return -1;
    m_byMessage = true;
    chkSeries->setChecked(false);
    chkSeries->setEnabled(false);
    qel::baseforms::ShowModalDialog(this);
    if (!m_isOK)
        return -1;
    ReMess.sValue = m_sInitValues;
    return 1;
}

// Clears the identity and contact edits listed; lookups, combos, notes, birthday and age keep what
// they held.
void TfPatient::emptyAddBoxes()
{
    for (TkivLabeledEdit *e : {edtname, edtidcardno, edtcertificateno, edtemail, edtunitname,
                               edthometelno, edtcellphoneno, edtqq, edthomeaddr, edtworkaddr,
                               editlinkmanname, edtlinkmantelno, edtlinkmanrelation, edtscore})
        e->clear();
}

// The proposal comes from the server through the TCP client, which is null when there are no
// application parameters.
QString TfPatient::newNumber()
{
    return qel::people::ProposePatientNumber(patientClient());
}

void TfPatient::proposeNumber() { edtcode->setText(newNumber()); }

// Forces add mode whatever initFm received, unlocks card and type, and shows the password box. A
// save also calls it when continuous add goes on; it always returns true.
bool TfPatient::initAdd()
{
    m_iOpt = 1;
    m_sInitValues.clear();
    SetCaptionMark(QStringLiteral("【增加】"));
    proposeNumber();
    edtcardno->clear();
    edtcardno->setEnabled(true);
    btntypeid->setEnabled(true);
    emptyAddBoxes();
    chkSetPassword->show();
    return true;
}

// A non-numeric id fails before any query. The id is rewritten through toLongLong, so " 0012"
// becomes "12", and that form is used in the query, the duplicate checks and the update.
bool TfPatient::initModify(const QString &sId)
{
    bool isId = false;
    const qint64 id = sId.trimmed().toLongLong(&isId);
    if (!isId)
        return false;
    m_iOpt = 2;
    m_sInitValues = QString::number(id);
    SetCaptionMark(QStringLiteral("【修改】"));
    TqelParam *session = GetQelParam();
    TADOQuery q;
    if (!session->setSqlAppCode(QStringLiteral("fm"), QStringLiteral("fPatientViewModify")))
        return false;
    // The query takes card class, card number and id. m_sCardClass is the class left by the
    // previous load, and m_sCardNo the number last set by Reload.
    session->qelResSql()->AddParam(QStringLiteral("cardclass"), m_sCardClass, qelStrQuoted);
    session->qelResSql()->AddParam(QStringLiteral("cardno"), m_sCardNo, qelStrQuoted);
    session->qelResSql()->AddParam(QStringLiteral("id"), m_sInitValues, qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    if (sql.isEmpty() || !OpenSQL(sql, &q) || q.IsEmpty())
        return false;
    // A column the query lacks reads as an empty string, so its editor is cleared rather than
    // failing the load.
    const auto f = [&q](const char *name) {
        TField *field = q.FindField(QString::fromLatin1(name));
        return field ? field->AsString() : QString();
    };
    // The birthday and age follow the row, not each other.
    const bool wasBlocked = cbbbirthday->blockSignals(true);
    // Birthday signals stay blocked while the row is mapped, so filling the editors does not
    // recompute the age from a half-loaded form.
    const std::pair<TkivLabeledEdit *, const char *> texts[] = {
        {edtcode, "code"}, {edtcardno, "cardno"}, {edtname, "name"}, {edtidcardno, "idcardno"},
        {edtcertificateno, "certificateno"}, {edtemail, "email"}, {edtunitname, "unitname"},
        {edthometelno, "hometelno"}, {edtcellphoneno, "cellphoneno"}, {edtqq, "qq"},
        {edthomeaddr, "homeaddr"}, {edtworkaddr, "workaddr"}, {editlinkmanname, "linkmanname"},
        {edtlinkmantelno, "linkmantelno"}, {edtlinkmanrelation, "linkmanrelation"},
        {edtscore, "score"}, {edthomezip, "homezip"}, {edtpinyin, "pinyin"}, {edtwb, "wb"},
        {edtPnote1, "note1"}, {edtPnote2, "note2"}, {edtPnote3, "note3"},
        {edtSidcardno, "Sidcardno"}, {edtfkdq, "fkdq"}, {edtholdadd, "holdadd"},
        {edtholdnumber, "holdnumber"}, {edtnowadd, "nowadd"},
    };
    for (const auto &[e, column] : texts)
        e->setText(f(column).trimmed());
    // The score is shown with two decimals, so "12.5" shows as "12.50"; a value that is not a
    // number shows 0.00.
    bool scoreOk = false;
    const double score = edtscore->text().toDouble(&scoreOk);
    edtscore->setText(QString::number(scoreOk ? score : 0, 'f', 2));
    const std::pair<TkivButtonedEdit *, const char *> lookups[] = {
        {edtareaid, "areaid"}, {btnnation, "nation"}, {btnbloodtype, "bloodtype"},
        {btnmstype, "mstype"}, {btnmarriage, "marriage"}, {btncountry, "country"},
        {btnprofession, "profession"}, {btnsignedunitid, "signedunitid"},
        {btnpatienttype, "patienttype"}, {btnsalesman, "salesman"}, {btnSIDtype, "SIDtype"},
        {btnMJ, "MJ"}, {btnABOxx, "ABOxx"}, {btnrhxx, "RHxx"}, {btneducation, "Education"},
    };
    // An empty column clears the lookup; other values go through SetLookupValue.
    for (const auto &[e, column] : lookups) {
        const QString v = f(column).trimmed();
        if (v.isEmpty())
            e->InitValue(QString(), QString());
        else
            SetLookupValue(e, v);
    }
    cbbsqgd->setQelValue(f("sqgd").trimmed());
    cbbdqbs->setQelValue(f("dqbs").trimmed());
    cbbsftx->setQelValue(f("sftx").trimmed());
    cbbsex->setQelValue(f("asex").trimmed());
    // The birthday is parsed first as its first 19 characters in yyyy-MM-dd HH:mm:ss, then as ISO;
    // a value neither form reads falls back to the current time.
    QDateTime birthday = QDateTime::fromString(f("birthday").trimmed().left(19),
                                               QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!birthday.isValid())
        birthday = QDateTime::fromString(f("birthday").trimmed(), Qt::ISODate);
    cbbbirthday->setDateTime(birthday.isValid() ? birthday : QDateTime::currentDateTime());
    // The loaded type and its shown text are kept so a modify save can detect and log a change of
    // patient type.
    m_spatienttype = f("patienttype").trimmed();
    m_spatienttypename = btnpatienttype->text();
    // The flags are stored inverted: "0" ticks the box, and the save writes "0" for ticked and "1"
    // otherwise.
    ckbreceivemsgflag->setChecked(f("receivemsgflag").trimmed() == QLatin1String("0"));
    ckbreceiveqqflag->setChecked(f("receiveqqflag").trimmed() == QLatin1String("0"));
    // takeCardClass may replace typeId with the card's own type. The default is applied first, so
    // an empty or "0" type still shows the default.
    QString typeId = f("typeid").trimmed();
    takeCardClass(edtcardno->text().trimmed(), typeId);
    btntypeid->SetDefaultValue();
    if (!typeId.isEmpty() && typeId != QLatin1String("0"))
        btntypeid->SetValue(typeId, true);
    // A patient who has a card has card number and member type locked; one without a card can edit
    // both, starting from an empty box.
    const bool hasCard = !edtcardno->text().trimmed().isEmpty();
    if (!hasCard)
        edtcardno->clear();
    edtcardno->setEnabled(!hasCard);
    btntypeid->setEnabled(!hasCard);
    imgpat->clear();
    // The photo is fetched by its stored name into a local file, and a failed fetch leaves the
    // picture empty. pathfilename is cleared so that only a newly picked file is uploaded on save.
    const QString photo = f("photo").trimmed();
    if (!photo.isEmpty()) {
        const QString local = qel::people::FetchPhoto(patientClient(), photo);
        if (!local.isEmpty())
            imgpat->setPixmap(QPixmap(local));
    }
    pathfilename.clear();
    // Restores the birthday signals, then runs birthdayChanged once to derive age and unit from
    // the loaded birthday.
    cbbbirthday->blockSignals(wasBlocked);
    birthdayChanged();
    return true;
}

// Among card rows with this number it takes the one owned by this patient first, then one with
// state 1, then the lowest id. A non-empty class from that row replaces "0"; a class other than
// "0" that has a type also sets typeId. The member type list reloads only when the class changed.
// Example: a row of class "1" with typeid "7" sets typeId to "7" and relabels the number as a
// member card.
void TfPatient::takeCardClass(const QString &cardNo, QString &typeId)
{
    // Without a card row the patient is a visit-card patient, whatever the last row was.
    QString cardClass = QStringLiteral("0");
    TADOQuery q;
    if (!cardNo.isEmpty() &&
        OpenSQL(QStringLiteral("select CardClassID, typeid from T_Bas_Card where cardno = ") +
                    SqlQuoted(cardNo) + QStringLiteral(" order by case when patientid = ") +
                    SqlQuoted(m_sInitValues) +
                    QStringLiteral(" then 0 else 1 end, case when state = 1 then 0 else 1 "
                                   "end, id"),
                &q) &&
        !q.IsEmpty()) {
        // An empty class in the row keeps "0", so that card is treated as a visit card.
        const QString rowClass = q.FieldByName(QStringLiteral("CardClassID"))->AsString().trimmed();
        if (!rowClass.isEmpty())
            cardClass = rowClass;
        const QString cardType = q.FieldByName(QStringLiteral("typeid"))->AsString().trimmed();
        if (cardClass != QLatin1String("0") && !cardType.isEmpty())
            typeId = cardType;
    }
    if (cardClass != m_sCardClass.trimmed()) {
        m_sCardClass = cardClass;
        loadMemberTypes();
    }
    applyCardClass();
}

// Only class "1" gets the member card caption; any other class, including empty, gets the visit
// card caption.
void TfPatient::applyCardClass()
{
    edtcardno->setQelCaption(m_sCardClass.trimmed() == QLatin1String("1")
                                 ? QStringLiteral("会员卡号：")
                                 : QStringLiteral("就诊卡号："));
}

// Hides all three note edits, then shows each one that has a row in class 1092 with code 1, 2 or
// 3, captioned by that name plus a colon. The panel edit at the same index cites the current name
// in its caption. A failed query leaves all three hidden.
void TfPatient::initNotere()
{
    TkivLabeledEdit *notes[] = {edtPnote1, edtPnote2, edtPnote3};
    TkivLabeledEdit *panel[] = {edtpn1, edtpn2, edtpn3};
    for (TkivLabeledEdit *e : notes)
        e->hide();
    TADOQuery q;
    if (!OpenSQL(QStringLiteral("select classid, code, name from t_bas_code_detail where "
                                "classid  in (1092)"),
                 &q))
        return;
    for (q.First(); !q.Eof(); q.Next()) {
        // Codes outside 1 to 3, or ones that are not numbers and read as 0, are skipped, so the
        // arrays are never indexed out of range.
        const int code = q.FieldByName(QStringLiteral("code"))->AsString().trimmed().toInt();
        if (code < 1 || code > 3)
            continue;
        const QString caption = q.FieldByName(QStringLiteral("name"))->AsString().trimmed() +
                                QStringLiteral("：");
        notes[code - 1]->setQelCaption(caption);
        notes[code - 1]->show();
        panel[code - 1]->setQelCaption(QStringLiteral("原有名称:") + caption +
                                       QStringLiteral(" 属性名称:"));
    }
}

// The panel opens with empty fields, so each save must supply all three names.
void TfPatient::showNotePanel()
{
    for (TkivLabeledEdit *e : {edtpn1, edtpn2, edtpn3})
        e->clear();
    pnNoteCon->show();
    pnNoteCon->raise();
    SetControlFocus(edtpn1);
}

// All three names are required, and each error text is that edit's caption with its last two
// characters cut. The three updates then run in one transaction, giving codes 1 to 3 in edit
// order, and the notes are rebuilt from the new names. A failed transaction keeps the panel open.
bool TfPatient::SaveNoteNames()
{
    qel::baseforms::TEditErrors errors(this, {edtpn1, edtpn2, edtpn3});
    for (TkivLabeledEdit *e : {edtpn1, edtpn2, edtpn3})
        if (e->text().trimmed().isEmpty())
            errors.Add(e, e->QelCaption().chopped(std::min<qsizetype>(2, e->QelCaption().size())) +
                              QStringLiteral("不可为空"));
    if (errors.Finish()) {
        ShowFormErrors(QString());
        return false;
    }
    TStringList sqls;
    int code = 1;
    for (TkivLabeledEdit *e : {edtpn1, edtpn2, edtpn3})
        sqls.Add(QStringLiteral("update t_bas_code_detail set name=") + SqlQuoted(e->text().trimmed()) +
                 QStringLiteral(" where code=") + SqlQuoted(QString::number(code++)) +
                 QStringLiteral(" and classid=1092"));
    if (!TransSQL(sqls))
        return false;
    ShowHintMessage(QStringLiteral("病人自定义属性修改成功"), false, 1500);
    pnNoteCon->hide();
    initNotere();
    return true;
}

// ---- editing

void TfPatient::birthdayChanged()
{
    QString age = edtage->text(), unit = cbbAgeUnit->QelValue();
    if (m_ageLink->birthdayChanged(cbbbirthday->dateTime(), age, unit)) {
        const bool a = edtage->blockSignals(true), u = cbbAgeUnit->blockSignals(true);
        edtage->setText(age.trimmed());
        cbbAgeUnit->setQelValue(unit.trimmed());
        edtage->blockSignals(a);
        cbbAgeUnit->blockSignals(u);
    }
}

// The age text is always written back, whatever the link left in it. The birthday is set with
// signals blocked so birthdayChanged doesn't recompute the age in turn.
void TfPatient::ageChanged()
{
    QString age = edtage->text(), unit = cbbAgeUnit->QelValue();
    QDateTime birthday = cbbbirthday->dateTime();
    const bool changed = m_ageLink->ageChanged(age, unit, birthday);
    edtage->setText(age);
    if (changed) {
        const bool b = cbbbirthday->blockSignals(true);
        cbbbirthday->setDateTime(birthday);
        cbbbirthday->blockSignals(b);
    }
}

// A number that yields no birthday leaves the birthday as it was. One that yields a date sets it
// at midnight, and the birthday signal then updates age and unit.
void TfPatient::idCardChanged()
{
    if (const std::optional<QDate> d = qel::people::BirthdayFromIdCard(edtidcardno->text().trimmed()))
        cbbbirthday->setDateTime(QDateTime(*d, QTime(0, 0)));
}

// When the typed card exists, its type goes into the member type lookup; an empty or unknown
// number changes nothing.
void TfPatient::cardLeft()
{
    const QString card = edtcardno->text().trimmed();
    if (card.isEmpty())
        return;
    TADOQuery q;
    if (OpenSQL(QStringLiteral("select typeid from T_Bas_Card where cardno = ") + SqlQuoted(card),
                &q) &&
        !q.IsEmpty())
        btntypeid->SetValue(q.FieldByName(QStringLiteral("typeid"))->AsString().trimmed(), false);
}

// Works only while the number can be edited. The card list window, found through the main form by
// kCardMenu, is asked for a value with the current card class as its input. A reply of 1 with a
// non-empty number fills the box, focuses it and loads the type through cardLeft.
void TfPatient::PickCard()
{
    if (!edtcardno->isEnabled())
        return;
    QObject *list = SendMainFormMess(rights::kCardMenu, qel::fmmess::kWindowOf, QString());
    auto *form = qobject_cast<TQelForm *>(list);
    if (!form)
        return;
    TQelfmMess mess;
    mess.iMessType = qel::fmmess::kHandValue;
    mess.iPrivilegeID = rights::kCardMenu;
    mess.sValue = m_sCardClass;
    if (form->GetFmMess(this, mess) == 1 && !mess.sValue.trimmed().isEmpty()) {
        edtcardno->setText(mess.sValue.trimmed());
        SetControlFocus(edtcardno);
        cardLeft();
    }
}

// Each field is set only when the reader returned a value, so an empty one keeps what was typed. A
// failed read shows its error, if there is one, and stops; a successful read that also reports an
// error fills the fields first and shows the error at the end.
void TfPatient::ReadIdCard()
{
    const qel::people::TIdCard card = qel::people::ReadIdCard();
    if (!card.read) {
        if (!card.error.isEmpty())
            ShowHintMessage(card.error, true, 1500);
        return;
    }
    if (!card.name.isEmpty())
        edtname->setText(card.name);
    if (!card.sex.isEmpty())
        cbbsex->setQelValue(card.sex);
    // A nation containing surrogate pairs, that is characters outside the Basic Multilingual
    // Plane, is put in as text instead of going through the lookup.
    if (!card.nation.isEmpty()) {
        const bool outsideBmp = std::any_of(card.nation.cbegin(), card.nation.cend(),
                                            [](QChar c) { return c.isSurrogate(); });
        if (outsideBmp)
            btnnation->SetText(card.nation);
        else
            SetLookupValue(btnnation, card.nation);
    }
    if (card.birthday.isValid())
        cbbbirthday->setDateTime(QDateTime(card.birthday, QTime(0, 0)));
    if (!card.homeaddr.isEmpty())
        edthomeaddr->setText(card.homeaddr);
    // The id number is set last and idCardChanged runs, so a birthday read from the number
    // overrides the card's own birthday field.
    if (!card.idCard.isEmpty()) {
        edtidcardno->setText(card.idCard);
        idCardChanged();
    }
    if (!card.error.isEmpty())
        ShowHintMessage(card.error, true, 1500);
}

// Double clicks on the card box and on the picture are consumed here. A picked photo path is kept
// in pathfilename for the save; cancelling the dialog keeps the old picture.
bool TfPatient::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (watched == edtcardno) {
            PickCard();
            return true;
        }
        if (watched == imgpat) {
            const QString file = QFileDialog::getOpenFileName(
                this, QString(), QString(), QStringLiteral("图片文件 (*.jpg *.jpeg *.png *.bmp)"));
            if (!file.isEmpty()) {
                pathfilename = file;
                imgpat->setPixmap(QPixmap(file));
            }
            return true;
        }
    }
    return TfInputBase::eventFilter(watched, e);
}

// The code after the early return runs on the first show only. It selects the first tab and locks
// the score, masking it when privilege kPatientHideScore is 1. It then sets the card caption and
// focuses the card box when that box is editable, otherwise the name.
void TfPatient::showEvent(QShowEvent *e)
{
    TfInputBase::showEvent(e);
    // A caller waiting for one answer gets one patient: no continuous add.
    if (m_byMessage) {
        chkSeries->setChecked(false);
        chkSeries->setEnabled(false);
    }
    if (m_shown)
        return;
    m_shown = true;
    PageControl1->setCurrentIndex(0);
    edtscore->setEnabled(false);
    TqelParam *session = GetQelParam();
    if (session && session->getPrivilege(rights::kPatientHideScore) == 1)
        edtscore->setEchoMode(QLineEdit::Password);
    applyCardClass();
    SetControlFocus(edtcardno->isEnabled() ? static_cast<QWidget *>(edtcardno) : edtname);
}

// ---- checks and saving

bool TfPatient::CheckFMErr()
{
    // Returns true when errors were found, which is how act_SaveExecute reads it. first remembers
    // the first editor with an error, to pick the tab to show.
    qel::baseforms::TEditErrors errors(this, {edtcode, edtname, edtage, cbbsex, edtcardno,
                                             btntypeid, edthomeaddr, btnprofession});
    QWidget *first = nullptr;
    const auto add = [&](QWidget *w, const QString &text) {
        errors.Add(w, text);
        if (!first)
            first = w;
    };
    const bool modify = m_iOpt == 2;
    // In modify mode the patient's own row is left out of the duplicate counts; the numeric id
    // from initModify is appended unquoted.
    const QString except = modify ? QStringLiteral(" and id <>") + m_sInitValues : QString();
    const QString card = edtcardno->text().trimmed();
    const QString code = edtcode->text().trimmed();
    bool stopped = false;
    if (code.size() > 18)
        add(edtcode, QStringLiteral("编号超出范围"));
    if (edtname->text().trimmed().isEmpty())
        add(edtname, QStringLiteral("姓名不可为空"));
    if (edtage->text().trimmed().isEmpty())
        add(edtage, QStringLiteral("年龄不可为空"));
    if (comboValue(cbbsex).isEmpty())
        add(cbbsex, QStringLiteral("性别不可为空"));
    if (!card.isEmpty()) {
        // An unreadable count counts as taken, and ends the checks.
        const qint64 taken = CountOf(this, QStringLiteral("select count(*) count from "
                                                          "t_cli_patient where cardno = ") +
                                               SqlQuoted(card) + except);
        // A card already held by another patient is an error. The box is unlocked only when it is
        // the first error, so a card locked by initModify can be corrected.
        if (taken != 0) {
            if (!first)
                edtcardno->setEnabled(true);
            add(edtcardno, QStringLiteral("卡号已存在"));
        }
        stopped = taken < 0;
        if (!stopped) {
            // More than one card row with the number, or an unreadable count, is an error; zero or
            // one row passes.
            const qint64 made = CountOf(this, QStringLiteral("select count(*) count from "
                                                             "t_bas_card where cardno = ") +
                                                  SqlQuoted(card));
            if (made > 1 || made < 0) {
                if (!first)
                    edtcardno->setEnabled(true);
                add(edtcardno, QStringLiteral("制卡号存在重复"));
            }
            stopped = made < 0;
        }
    }
    // For a code already taken, Yes replaces the code through proposeNumber with no error; No, a
    // failed count or a missing message box marks the code as taken. Example: n = 1 and Yes
    // proposes a new number and adds nothing. The new code is not counted again here.
    if (!stopped && !code.isEmpty()) {
        const qint64 n = CountOf(this, QStringLiteral("select count(*) count from t_cli_patient "
                                                      "where code = ") +
                                           SqlQuoted(code) + except);
        stopped = n < 0;
        if (n != 0) {
            TAppPara *para = GetAppPara();
            if (n > 0 && para &&
                para->qelMessageBox(QStringLiteral("编号【") + code +
                                        QStringLiteral("】已存在！是否重新生成新编号？"),
                                    MB_YESNO | MB_ICONQUESTION) == IDYES)
                proposeNumber();
            else
                add(edtcode, QStringLiteral("编号已存在"));
        }
    }
    // The remaining checks run only when no count failed.
    if (!stopped) {
        if (!card.isEmpty() && (btntypeid->text().trimmed().isEmpty() || lookupValue(btntypeid).isEmpty()))
            add(btntypeid, QStringLiteral("会员类型不能为空"));
        // Outside modify mode, a reader that can write makes the card number required.
        if (m_iOpt != 2 && card.isEmpty() && qel::people::ReaderCanWrite())
            add(edtcardno, QStringLiteral("会员卡号不能为空"));
        TqelParam *session = GetQelParam();
        // When this flow parameter is not 0, both home address and profession are required.
        if (session && session->GetFlowParam(qel::params::kFlowAddressAndJobNeeded, 0) != 0) {
            if (edthomeaddr->text().trimmed().isEmpty())
                add(edthomeaddr, QStringLiteral("家庭地址不可为空"));
            if (lookupValue(btnprofession).isEmpty())
                add(btnprofession, QStringLiteral("职业不可为空"));
        }
    }
    // Shows the tab of the first error: profession is on the second tab and every other checked
    // editor is on the first.
    if (first)
        PageControl1->setCurrentIndex(first == btnprofession ? 1 : 0);
    return errors.Finish();
}

// When the form's event lock reports the save as skipped, nothing is done and false is returned.
bool TfPatient::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    if (CheckFMErr()) {
        ShowFormErrors(QString());
        return false;
    }
    TAppPara *para = GetAppPara();
    TqelParam *session = GetQelParam();
    if (!para || !session)
        return false;
    // Modes 1 and 4 insert a row under a new key id; mode 2 updates the row whose id is
    // m_sInitValues.
    const bool adding = m_iOpt == 1 || m_iOpt == 4;
    // The checks allow an empty code, so one is proposed here before saving.
    if (edtcode->text().trimmed().isEmpty())
        proposeNumber();
    // The server time is normalised to yyyy-MM-dd HH:mm:ss. A failed query stops the save, and a
    // value that can't be parsed falls back to the local clock. It becomes optdate for new rows
    // and goes to the card plan.
    QString serverTime;
    {
        TADOQuery q;
        if (!OpenSQL(QStringLiteral("select getdate() now"), &q) || q.IsEmpty())
            return false;
        const QString raw = q.FieldByName(QStringLiteral("now"))->AsString().trimmed();
        QDateTime d = QDateTime::fromString(raw.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!d.isValid())
            d = QDateTime::fromString(raw, Qt::ISODate);
        serverTime = (d.isValid() ? d : QDateTime::currentDateTime())
                         .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    const QString oldId = m_sInitValues;
    const QString id = adding ? QString::number(para->GetKeyID()) : m_sInitValues;
    const QString card = edtcardno->text();
    TResSql *res = session->qelResSql();
    // setTable aims the statement at t_cli_patient by id. Each put adds a quoted value, and
    // getInsert or getUpdate builds the statement from them afterwards.
    res->setTable(QStringLiteral("t_cli_patient"), QStringLiteral(" id = ") + id, true);
    const auto put = [res](const char *column, const QString &value) {
        res->AddParam(QString::fromLatin1(column), value, qelStrQuoted);
    };
    if (adding) {
        put("id", id);
        put("optdate", serverTime);
    }
    put("code", edtcode->text().trimmed());
    put("name", edtname->text().trimmed());
    put("sex", comboValue(cbbsex));
    put("birthday", cbbbirthday->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    put("idcardno", edtidcardno->text().trimmed());
    const std::pair<const char *, TkivLabeledEdit *> texts[] = {
        {"certificateno", edtcertificateno}, {"unitname", edtunitname},
        {"hometelno", edthometelno}, {"cellphoneno", edtcellphoneno}, {"qq", edtqq},
        {"homeaddr", edthomeaddr}, {"workaddr", edtworkaddr}, {"linkmanname", editlinkmanname},
        {"linkmantelno", edtlinkmantelno}, {"linkmanrelation", edtlinkmanrelation},
        {"pinyin", edtpinyin}, {"wb", edtwb}, {"homezip", edthomezip}, {"email", edtemail},
        {"note1", edtPnote1}, {"note2", edtPnote2}, {"note3", edtPnote3},
        {"holdadd", edtholdadd}, {"holdnumber", edtholdnumber},
    };
    // These columns store the raw text, untrimmed, unlike code, name and id number above.
    for (const auto &[column, e] : texts)
        put(column, e->text());
    const std::pair<const char *, TkivButtonedEdit *> lookups[] = {
        {"areaid", edtareaid}, {"nation", btnnation}, {"bloodtype", btnbloodtype},
        {"mstype", btnmstype}, {"country", btncountry}, {"profession", btnprofession},
        {"marriage", btnmarriage}, {"patienttype", btnpatienttype}, {"salesman", btnsalesman},
        {"SIDtype", btnSIDtype}, {"MJ", btnMJ}, {"ABOxx", btnABOxx}, {"RHxx", btnrhxx},
        {"Education", btneducation},
    };
    for (const auto &[column, e] : lookups)
        put(column, lookupValue(e));
    // A signed unit is an id: only a whole number goes in.
    bool unitOk = false;
    const qint64 unit = lookupValue(btnsignedunitid).toLongLong(&unitOk);
    if (unitOk)
        res->AddParam(QStringLiteral("signedunitid"), QString::number(unit), qelStrBare);
    // A ticked box stores "0", the value initModify reads as ticked.
    put("receivemsgflag", ckbreceivemsgflag->isChecked() ? QStringLiteral("0") : QStringLiteral("1"));
    put("receiveqqflag", ckbreceiveqqflag->isChecked() ? QStringLiteral("0") : QStringLiteral("1"));
    // An empty card number is stored as a single space.
    put("cardno", card.isEmpty() ? QStringLiteral(" ") : card);
    put("Sidcardno", edtSidcardno->text().trimmed());
    put("sqgd", comboValue(cbbsqgd));
    put("dqbs", comboValue(cbbdqbs));
    put("sftx", comboValue(cbbsftx));
    put("fkdq", edtfkdq->text().trimmed());
    put("nowadd", edtnowadd->text().trimmed());
    // typeid goes on the patient row only for class "0"; the card link always receives the type in
    // link.typeId.
    if (m_sCardClass.trimmed() == QLatin1String("0"))
        put("typeid", lookupValue(btntypeid));
    // Only a newly picked photo changes the photo column; the name is built from the id and the
    // picked file.
    if (!pathfilename.isEmpty())
        put("photo", qel::people::PhotoName(id, pathfilename));
    // Nothing is written when the builder returns no statement.
    const QString patientSql = adding ? res->getInsert(false) : res->getUpdate(false);
    if (patientSql.isEmpty())
        return false;
    const QString newTypeName = btnpatienttype->text();

    // The card plan receives the id, the card text, the type, the class, the operator and the
    // server time. isNew holds for mode 1 only, not for card issue. The callbacks let it take new
    // key ids and ask yes or no questions.
    qel::people::TCardLinkInput link;
    link.patientId = id;
    link.cardText = card;
    link.typeId = lookupValue(btntypeid);
    link.cardClass = m_sCardClass;
    link.opterId = session->m_opterID;
    link.serverTime = serverTime;
    link.isNew = m_iOpt == 1;
    link.newKey = [para] { return para->GetKeyID(); };
    link.askYes = [para](const QString &q) {
        return para->qelMessageBox(q, MB_YESNO | MB_ICONQUESTION) == IDYES;
    };
    const qel::people::TCardLinkPlan plan = qel::people::PlanCardLink(patientClient(), link);
    // A failed plan stops the save before anything is written, showing the plan's error or a
    // generic read failure.
    if (!plan.ok) {
        ShowHintMessage(plan.error.isEmpty() ? QStringLiteral("读取卡信息失败") : plan.error, true,
                        1500);
        return false;
    }
    // One transaction runs the plan's guard statements, then the patient statement, then the card
    // statements. If it fails, the save returns false with the window's id and m_isOK unchanged.
    TStringList sqls;
    for (const QString &s : plan.guard)
        sqls.Add(s);
    sqls.Add(patientSql);
    for (const QString &s : plan.statements)
        sqls.Add(s);
    if (!TransSQL(sqls))
        return false;

    // From here the window holds the saved id, which writeCard and GetFmMess's caller use.
    m_sInitValues = id;
    m_sOnlyid = id;
    // The photo upload and card write run after the commit, and their outcome does not change the
    // result of the save.
    if (!pathfilename.isEmpty())
        qel::people::UploadPhoto(patientClient(), id, pathfilename);
    writeCard();
    m_isOK = true;
    const QString name = edtname->text().trimmed();
    if (m_iOpt == 1) {
        // A new patient with the box ticked is asked for a card password, through OnSetPassword
        // when it is set, otherwise in a TfSetPassword window. Without a card number a hint is
        // shown instead.
        if (chkSetPassword->isChecked()) {
            if (card.trimmed().isEmpty())
                ShowHintMessage(QStringLiteral("请选择病人"), false, 1500);
            else if (OnSetPassword)
                OnSetPassword(card.trimmed());
            else {
                auto pin = std::make_unique<TfSetPassword>();
                if (pin->initFm(1, card.trimmed(), int(m_iPrivilegeID)))
                    qel::baseforms::ShowModalDialog(pin.get());
            }
        }
        SetLogByDB(BaseCaption() + QLatin1Char(':') + name, id);
        ShowHintMessage(QStringLiteral("增加成功"), false, 1500);
        // When ContinueAfterSave reports true, initAdd resets the window for the next patient.
        if (ContinueAfterSave())
            initAdd();
    } else if (m_iOpt == 2) {
        QString note, warning;
        const QString newType = lookupValue(btnpatienttype);
        // When either flow parameter is 1 and the patient type changed, the log notes the old and
        // new type names. A warning is added when SearchPatRecipe returns rows for this patient.
        if ((session->GetFlowParam(qel::params::kFlowRepriceOnChange, 0) == 1 ||
             session->GetFlowParam(qel::params::kFlowPatientTypeItems, 0) == 1) &&
            newType != m_spatienttype) {
            note = QStringLiteral("【病人性质由(") + m_spatienttypename + QStringLiteral(")改成(") +
                   newTypeName + QStringLiteral(")】");
            if (session->setSqlAppCode(QStringLiteral("public"), QStringLiteral("SearchPatRecipe"))) {
                session->qelResSql()->AddParam(QStringLiteral("patientid"), id, qelStrQuoted);
                const QString sql = session->qelResSql()->getsql();
                TADOQuery q;
                if (!sql.isEmpty() && OpenSQL(sql, &q) && !q.IsEmpty())
                    warning = QStringLiteral("\r\n病人性质已改变，请到门诊/住院重新修改处方！");
            }
        }
        // The new type becomes the baseline for the next save made in this window.
        m_spatienttype = newType;
        m_spatienttypename = newTypeName;
        SetLogByDB(BaseCaption() + QLatin1Char(':') + name + note, id);
        ShowHintMessage(QStringLiteral("修改成功。") + warning, false, 1500);
        ContinueAfterSave();
    } else {
        SetLogByDB(QStringLiteral("会员卡发行") + name, id);
        ShowHintMessage(QStringLiteral("会员卡发行成功"), false, 1500);
    }
    Q_UNUSED(oldId);
    PageControl1->setCurrentIndex(0);
    SetControlFocus(edtname);
    return true;
}

// The question names the current owner of the card number read, when there is one; a failed owner
// query counts as a no. WriteCardFromWindow receives the saved id, the number in the box and
// OnCardReader.
void TfPatient::writeCard()
{
    TAppPara *para = GetAppPara();
    const auto ask = [this, para](const QString &readCard, const QString &) {
        TADOQuery q;
        if (!OpenSQL(QStringLiteral("select name from t_cli_patient where cardno =") +
                         SqlQuoted(readCard),
                     &q))
            return false;
        const QString owner = q.IsEmpty() ? QString()
                                          : q.FieldByName(QStringLiteral("name"))->AsString().trimmed();
        const QString text = owner.isEmpty()
                                 ? QStringLiteral("确定要把IC卡号【") + readCard +
                                       QStringLiteral("】该患者信息重写？")
                                 : QStringLiteral("确定要把IC卡号【") + readCard +
                                       QStringLiteral("】该【") + owner + QStringLiteral("】信息重写？");
        return para && para->qelMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
    };
    qel::people::WriteCardFromWindow(this, m_sInitValues, edtcardno->text(), OnCardReader, ask);
}
