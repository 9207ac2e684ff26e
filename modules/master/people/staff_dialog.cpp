/*
 * Edits one staff record on two tabs: personnel details and an optional operator account, which
 * can be shown for a new record by ticking the add-user box. The constructor builds and wires the
 * editors. initFm resets the per-open flags and then hands on to the base dialog; initAdd or
 * initModify fill the editors after it. CheckFMErr validates, and FunSave turns the editors into
 * one list of statements run as a single transaction. Shared state links these steps: bFlag
 * follows the add-user box, bUserFlag records that the loaded record already had an account,
 * m_accounts holds the account count, and m_sInitValues holds the loaded record's id.
 */
#include "modules/master/people/staff_dialog.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/input_para.h"
#include "controls/grids/edits/line_edits.h"
#include "core/session/app_para.h"
#include "core/session/flow_params.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/master/people/account_fields.h"
#include "modules/master/people/account_password.h"
#include "modules/master/privilege_ids.h"
#include "modules/shared/baseforms/code_dialog.h"
#include "modules/shared/baseforms/dept_dialog.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "modules/shared/guards/guarded_write.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/string_list.h"

#include <QCheckBox>
#include <QDate>
#include <QTabWidget>
#include <QToolButton>
#include <memory>

namespace rights = qel::master::rights;

using namespace qel::baseforms;
using qel::guards::RowId;
using namespace qel::master::people;

namespace
{
// The name/pinyin/wubi search of the dialog's lookups.
const QString kStaffSearch =
    QStringLiteral(" and (name like '%{QELHISV3}%' or pinyin like '%{QELHISV3}%' or wb like "
                   "'%{QELHISV3}%')");
// Format in which the record's dates are written by dateText and first tried when read back by
// dateOf.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Date-only editor with its caption on the left and a popup calendar; Loaded() is called last,
// once name, caption, format and geometry are set.
TkivDateTimeEdit *staffDate(QWidget *page, const char *name, const QString &caption,
                            const QRect &geometry)
{
    auto *date = new TkivDateTimeEdit(page);
    date->setObjectName(QLatin1String(name));
    date->setQelLabelPosition(lpLeft);
    date->setQelCaption(caption);
    date->setQelLabelVisible(true);
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date->setCalendarPopup(true);
    date->setGeometry(geometry);
    date->Loaded();
    return date;
}

// The "+" sits in the 24 pixels cut from the lookup beside it: a 130-wide lookup at x shrinks to
// 106, and the button at x+108 with width 22 ends at x+130, leaving a 2-pixel gap.
QToolButton *quickAddButton(QWidget *page, const char *name, const QRect &geometry)
{
    auto *button = new QToolButton(page);
    button->setObjectName(QLatin1String(name));
    button->setText(QStringLiteral("+"));
    button->setGeometry(geometry);
    return button;
}

// Reads a stored date with a time first (the first 19 characters), then a bare date (the first
// 10), so "1990-05-01 00:00:00.000" gives 1990-05-01. Empty or unreadable text gives today instead
// of an invalid date.
QDate dateOf(const QString &text)
{
    const QDateTime dt = QDateTime::fromString(text.trimmed().left(19), kDateFormat);
    if (dt.isValid())
        return dt.date();
    const QDate d = QDate::fromString(text.trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d : QDate::currentDate();
}

// Drops the time of day and writes midnight in the stored format, e.g. 1990-05-01 becomes
// "1990-05-01 00:00:00".
QString dateText(const TkivDateTimeEdit *edit)
{
    return edit->date().startOfDay().toString(kDateFormat);
}

} // namespace

// One function-local static shared by every instance of the dialog. While nothing has assigned it,
// initControl disables the role quick-add button and quickAddRole returns at once.
std::function<TfInputBase *()> &TfPersonnelFiles::RoleDialogMaker()
{
    static std::function<TfInputBase *()> maker;
    return maker;
}

TfPersonnelFiles::TfPersonnelFiles(QWidget *parent, qint64 tag) : TfDictDialog(parent, tag)
{
    setObjectName(QStringLiteral("fPersonnelFiles"));
    setWindowTitle(QStringLiteral("人事档案"));
    resize(760, 500);
    // Staff ids are no identity column: a new record takes a fresh key of the host.
    m_bKeyFromHost = true;

    pc = new QTabWidget(pnlClient);
    pc->setObjectName(QStringLiteral("pc"));
    pc->setGeometry(8, 4, 740, 420);
    tsStaff = new QWidget(pc);
    tsStaff->setObjectName(QStringLiteral("tsStaff"));
    tsUser = new QWidget(pc);
    tsUser->setObjectName(QStringLiteral("tsUser"));
    pc->addTab(tsStaff, QStringLiteral("人事信息  "));
    pc->addTab(tsUser, QStringLiteral("操作信息  "));

    // Three columns at x 100, 340 and 580, each editor 130 by 22; row r sits at y = 10 + 34r, so
    // row 6 is at y 214.
    const int x1 = 100, x2 = 340, x3 = 580, w = 130, h = 22;
    auto at = [&](int x, int row) { return QRect(x, 10 + row * 34, w, h); };
    QWidget *p = tsStaff;
    edtcode = NewEditOn(p, "edtcode", QStringLiteral("工　　号："), 0, at(x1, 0));
    edtcode->setQelNeeded(true);
    edtname = NewEditOn(p, "edtname", QStringLiteral("姓　　名："), 15, at(x2, 0));
    edtname->setQelNeeded(true);
    cbbsex = NewLabelledCombo(p, "cbbsex", QStringLiteral("性　　别："), at(x3, 0));
    cbbsex->setQelNeeded(true);
    edtpinyin = NewEditOn(p, "edtpinyin", QStringLiteral("拼　　音："), 15, at(x1, 1));
    edtwb = NewEditOn(p, "edtwb", QStringLiteral("五　　笔："), 15, at(x2, 1));
    dtebirt = staffDate(p, "dtebirt", QStringLiteral("出生年月："), at(x3, 1));
    dtebirt->setQelNeeded(true);
    btnmarrage = NewLookupOn(p, "btnmarrage", QStringLiteral("婚姻状况："), at(x1, 2));
    edthouseh = NewEditOn(p, "edthouseh", QStringLiteral("户口所在地："), 40, at(x2, 2));
    edtaddress = NewEditOn(p, "edtaddress", QStringLiteral("联系地址："), 40, at(x3, 2));
    btnnativep = NewLookupOn(p, "btnnativep", QStringLiteral("籍　　贯："), at(x1, 3).adjusted(0, 0, -24, 0));
    btnnativepadd = quickAddButton(p, "btnnativepadd", QRect(x1 + w - 22, 10 + 3 * 34, 22, h));
    edtfamily = NewEditOn(p, "edtfamily", QStringLiteral("家庭情况："), 50, at(x2, 3));
    edtphoneno = NewEditOn(p, "edtphoneno", QStringLiteral("固定电话："), 20, at(x3, 3));
    edtphoneno->setQelEditStyle(esInteger);
    edtcellphoneno = NewEditOn(p, "edtcellphoneno", QStringLiteral("手　　机："), 20, at(x1, 4));
    edtcellphoneno->setQelEditStyle(esInteger);
    btnedu = NewLookupOn(p, "btnedu", QStringLiteral("学　　历："), at(x2, 4).adjusted(0, 0, -24, 0));
    btneduadd = quickAddButton(p, "btneduadd", QRect(x2 + w - 22, 10 + 4 * 34, 22, h));
    edtexperience = NewEditOn(p, "edtexperience", QStringLiteral("工作经历："), 50, at(x3, 4));
    edtidcardno = NewEditOn(p, "edtidcardno", QStringLiteral("身份证号："), 18, at(x1, 5));
    btnidentity = NewLookupOn(p, "btnidentity", QStringLiteral("身份编制："), at(x2, 5));
    btnpracticeLV = NewLookupOn(p, "btnpracticeLV", QStringLiteral("执业级别："), at(x3, 5));
    dtworktime = staffDate(p, "dtworktime", QStringLiteral("参加工作时间："), at(x1, 6));
    btndeptid = NewLookupOn(p, "btndeptid", QStringLiteral("科　　室："), at(x2, 6).adjusted(0, 0, -24, 0));
    btndeptid->setQelNeeded(true);
    btndeptidadd = quickAddButton(p, "btndeptidadd", QRect(x2 + w - 22, 10 + 6 * 34, 22, h));
    dtentryday = staffDate(p, "dtentryday", QStringLiteral("入职时间："), at(x3, 6));
    dtconvday = staffDate(p, "dtconvday", QStringLiteral("转正时间："), at(x1, 7));
    edtcertid = NewEditOn(p, "edtcertid", QStringLiteral("资格证号："), 30, at(x2, 7));
    edtmajor = NewEditOn(p, "edtmajor", QStringLiteral("专　　业："), 10, at(x3, 7));
    btnusertype = NewLookupOn(p, "btnusertype", QStringLiteral("员工类型："), at(x1, 8));

    p = tsUser;
    // Never typed: it copies the trimmed staff code on every tab switch and when the add-user box
    // is ticked.
    edtlogincode = NewEditOn(p, "edtlogincode", QStringLiteral("编　　号："), 0, at(x1, 0));
    edtlogincode->setEnabled(false);
    edtpasswd = NewEditOn(p, "edtpasswd", QStringLiteral("密　　码："), 15, at(x2, 0));
    edtpwdok = NewEditOn(p, "edtpwdok", QStringLiteral("确认密码："), 15, at(x3, 0));
    // Both password edits are masked and marked as needed; initModify disables and clears them
    // again for a record that already has an account.
    for (TkivLabeledEdit *e : {edtpasswd, edtpwdok}) {
        e->setEchoMode(QLineEdit::Password);
        e->setQelNeeded(true);
    }
    btnsocode = NewLookupOn(p, "btnsocode", QStringLiteral("服务对象："), at(x1, 1));
    btnsocode->setQelNeeded(true);
    edtscode = NewEditOn(p, "edtscode", QStringLiteral("简　　码："), 5, at(x2, 1));
    btntitles = NewLookupOn(p, "btntitles", QStringLiteral("职　　称："), at(x3, 1));
    btnroleid = NewLookupOn(p, "btnroleid", QStringLiteral("角　　色："), at(x1, 2).adjusted(0, 0, -24, 0));
    btnroleid->setQelNeeded(true);
    btnroleidadd = quickAddButton(p, "btnroleidadd", QRect(x1 + w - 22, 10 + 2 * 34, 22, h));
    cbbrecipelevel = NewLabelledCombo(p, "cbbrecipelevel", QStringLiteral("处方级别："), at(x2, 2));
    cbbpreciouslevel = NewLabelledCombo(p, "cbbpreciouslevel", QStringLiteral("贵重级别："), at(x3, 2));
    cbbanesthesialevel =
        NewLabelledCombo(p, "cbbanesthesialevel", QStringLiteral("麻醉级别："), at(x1, 3));
    cbbdruglevel = NewLabelledCombo(p, "cbbdruglevel", QStringLiteral("毒品级别："), at(x2, 3));
    cbbnervelevel = NewLabelledCombo(p, "cbbnervelevel", QStringLiteral("神经级别："), at(x3, 3));

    chkAddUser = new QCheckBox(QStringLiteral("新增为操作人员"), pnlBottom);
    chkAddUser->setObjectName(QStringLiteral("chkAddUser"));
    // Placed 12 pixels to the right of the series box on the bottom panel.
    chkAddUser->setGeometry(chkSeries->geometry().translated(chkSeries->width() + 12, 0));
    chkAddUser->setMinimumWidth(120);

    SetComponentTag(chkAddUser, kAddUserID);
    SetComponentTag(btndeptidadd, kDeptAddID);
    SetComponentTag(btnnativepadd, kNativeAddID);
    SetComponentTag(btneduadd, kEduAddID);
    SetComponentTag(btnroleidadd, kRoleAddID);

    // Pinyin and wubi are refilled on every change of the name, so any hand edit of them is
    // overwritten by the next keystroke in the name.
    connect(edtname, &QLineEdit::textChanged, this,
            [this] { FillInitials(edtname, edtpinyin, edtwb); });
    // Gives early warning of a duplicate code when the edit is left; save runs its own check in
    // CheckFMErr.
    connect(edtcode, &QLineEdit::editingFinished, this, [this] { codeExit(); });
    connect(chkAddUser, &QCheckBox::toggled, this, [this](bool on) { addUserToggled(on); });
    connect(pc, &QTabWidget::currentChanged, this,
            [this] { edtlogincode->setText(edtcode->text().trimmed()); });
    btnsocode->OnQelSelected = [this](QObject *) { socodeChanged(); };
    connect(btndeptidadd, &QToolButton::clicked, this, [this] { quickAddDept(); });
    connect(btneduadd, &QToolButton::clicked, this, [this] {
        quickAddCode(btnedu, kEduAddID, QStringLiteral("1020"), QStringLiteral("学历"));
    });
    connect(btnnativepadd, &QToolButton::clicked, this, [this] {
        quickAddCode(btnnativep, kNativeAddID, QStringLiteral("56"), QStringLiteral("籍贯"));
    });
    connect(btnroleidadd, &QToolButton::clicked, this, [this] { quickAddRole(); });
    // The save action goes straight to FunSave, which returns early while its event lock is held.
    act_Save->OnExecute = [this](QObject *) { FunSave(); };
    FormCreate();
    LoadBackground();
    // The birth date starts at today; m_isUser stays false until a save writes an account.
    dtebirt->setDate(QDate::currentDate());
    m_isUser = false;
}

TfPersonnelFiles::~TfPersonnelFiles()
{
    // Hiding the dialog on its way out moves the focus off the code edit: no query then.
    disconnect(edtcode, nullptr, this, nullptr);
}

// Resets what a previous open may have left behind: the account tab is hidden, the add-user box
// shown and cleared, and the flags and account count zeroed. The caller's third argument is
// ignored; kMenuID is passed on instead.
bool TfPersonnelFiles::initFm(int iOpt, const QString &sValue, int)
{
    showUserPage(false);
    chkAddUser->show();
    chkAddUser->setChecked(false);
    bFlag = false;
    bUserFlag = false;
    m_accounts = 0;
    edtcode->setEnabled(true);
    for (TkivLabeledEdit *e : {edtpasswd, edtpwdok})
        e->setEnabled(true);
    return TfDictDialog::initFm(iOpt, sValue, int(kMenuID));
}

void TfPersonnelFiles::initControl()
{
    // Each code lookup is bound to its code class; the dept and role lookups are given their own
    // queries below.
    InitCodeLookupEdit(btnnativep, QStringLiteral("56"), true);
    InitCodeLookupEdit(btnmarrage, QStringLiteral("@sys_20"), true);
    InitCodeLookupEdit(btnedu, QStringLiteral("1020"), true);
    InitCodeLookupEdit(btnsocode, QStringLiteral("@sys_6"), true);
    InitCodeLookupEdit(btntitles, QStringLiteral("11"), true);
    InitCodeLookupEdit(btnusertype, QStringLiteral("96"), true);
    InitHisCodeLookupEdit(btnidentity, QStringLiteral("identity"), true);
    InitHisCodeLookupEdit(btnpracticeLV, QStringLiteral("practiceLV"), true);
    for (TkivButtonedEdit *e : {btndeptid, btnroleid}) {
        e->QelHideColCount = 1;
        e->QelShowTitle = false;
    }
    // Both queries end in the shared name, pinyin or wubi search clause, so typing in the lookup
    // filters on any of the three.
    btndeptid->QelInputPara()->s_SQL =
        QStringLiteral("select id ,name from t_bas_dept where state = 0 ") + kStaffSearch;
    btnroleid->QelInputPara()->s_SQL =
        QStringLiteral("select id,name from  T_Sys_Role  where state = 0 ") + kStaffSearch;
    presetFirstRow(btntitles);
    presetFirstRow(btnusertype);
    cbbsex->OpenData(QStringLiteral("select code,name from t_bas_code_detail where classid = 13 "
                                    "and state =0 "),
                     false);
    OpenLevelCombos(accountEditors());
    // The role add button stays disabled if it already was, and is disabled as well when no role
    // dialog maker is set.
    btnroleidadd->setEnabled(bool(RoleDialogMaker()) && btnroleidadd->isEnabled());
}

void TfPersonnelFiles::presetFirstRow(TkivButtonedEdit *edit)
{
    edit->SetDefaultValue();
}

// Clearing m_sInitValues leaves codeExit with no record id to exclude, so its duplicate check
// covers every record.
void TfPersonnelFiles::initAdd()
{
    BeginAdd();
    m_sInitValues.clear();
    edtcode->setText(ProposeCode());
    for (TkivLabeledEdit *e : {edtname, edthouseh, edtaddress, edtfamily, edtphoneno,
                               edtcellphoneno, edtexperience, edtcertid, edtmajor, edtidcardno,
                               edtlogincode, edtpasswd, edtpwdok, edtscode})
        e->clear();
    cbbsex->setQelValue(QStringLiteral("0"));
    chkAddUser->setChecked(false);
    btndeptid->InitValue(QString(), QString());
    const QDate today = QDate::currentDate();
    dtentryday->setDate(today);
    // The conversion date starts 30 days after entry, so the entry-not-after-conversion check in
    // CheckFMErr passes by default.
    dtconvday->setDate(today.addDays(30));
    dtworktime->setDate(today);
    pc->setCurrentIndex(0);
}

// The staff row is read through the view named below; from its fields, the department id and name
// are kept for the change log in FunSave, and the role is shown only when an account exists.
bool TfPersonnelFiles::initModify(const QString &sId)
{
    if (!OpenModifyRow(sId, QStringLiteral("fPersonnelFilesViewModify")))
        return false;
    // The code cannot change on an existing record; with the edit disabled, codeExit returns
    // before querying.
    edtcode->setEnabled(false);
    SetPrivilege();
    TDM *dm = GetDM();
    auto field = [dm](const char *name) {
        return dm->getFieldByName(QString::fromLatin1(name)).trimmed();
    };
    edtcode->setText(field("code"));
    edtname->setText(dm->getFieldByName(QStringLiteral("name")).trimmed());
    edtpinyin->setText(field("pinyin"));
    edtwb->setText(field("wb"));
    cbbsex->setQelValue(field("sex"));
    dtebirt->setDate(dateOf(field("birthday")));
    SetLookupValue(btnmarrage, field("maritalsts"));
    edthouseh->setText(field("household"));
    edtaddress->setText(field("adress"));
    SetLookupValue(btnnativep, field("nativeplace"));
    edtfamily->setText(field("family"));
    edtphoneno->setText(field("phoneno"));
    edtcellphoneno->setText(field("cellphoneno"));
    SetLookupValue(btnedu, field("education"));
    edtexperience->setText(field("experience"));
    edtidcardno->setText(field("idcardno"));
    SetLookupValue(btnidentity, field("identitycode"));
    SetLookupValue(btnpracticeLV, field("practiceLV"));
    dtworktime->setDate(dateOf(field("worktime")));
    m_sOldDeptID = field("deptid");
    m_sOldDeptName = field("deptname");
    btndeptid->InitValue(m_sOldDeptID, m_sOldDeptName);
    dtentryday->setDate(dateOf(field("entryday")));
    dtconvday->setDate(dateOf(field("convday")));
    edtcertid->setText(field("certid"));
    edtmajor->setText(field("major"));
    SetLookupValue(btnusertype, field("usertype"));
    const QString roleId = field("roleid"), roleName = field("rolename");
    m_sOldName = edtname->text();
    m_sOldCode = edtcode->text();

    // The account's own fields; its password is never read back.
    if (!OpenSQL(QStringLiteral("select soCode, scode, recipelevel, preciouslevel, "
                                "anesthesialevel, druglevel, nervelevel, titles from T_Bas_user "
                                "where PersonnelFilesid = ") +
                     SqlQuoted(m_sInitValues),
                 dm->qry1))
        return false;
    m_accounts = dm->qry1->RecordCount();
    // With an account: the account tab is shown, the password edits are cleared and locked, and
    // the add-user box is hidden. bUserFlag tells CheckFMErr to skip the password checks and
    // FunSave not to write a password.
    if (m_accounts > 0) {
        ShowAccountRow(accountEditors(), dm);
        btnroleid->InitValue(roleId, roleName);
        showUserPage(true);
        edtlogincode->setText(edtcode->text());
        for (TkivLabeledEdit *e : {edtpasswd, edtpwdok}) {
            e->clear();
            e->setEnabled(false);
        }
        chkAddUser->hide();
        bUserFlag = true;
    } else {
        chkAddUser->show();
        chkAddUser->setChecked(false);
        for (TkivLabeledEdit *e : {edtpasswd, edtpwdok}) {
            e->clear();
            e->setEnabled(true);
        }
        bUserFlag = false;
    }
    pc->setCurrentIndex(0);
    return true;
}

// Hiding the account tab also moves to the first tab, so a hidden tab is never left current.
void TfPersonnelFiles::showUserPage(bool on)
{
    pc->setTabVisible(1, on);
    if (!on)
        pc->setCurrentIndex(0);
}

// bFlag is what FunSave uses to write an account on a new record; ticking the box also copies the
// code into the login code and puts the focus in the password.
void TfPersonnelFiles::addUserToggled(bool on)
{
    bFlag = on;
    showUserPage(on);
    if (!on)
        return;
    edtlogincode->setText(edtcode->text().trimmed());
    pc->setCurrentIndex(1);
    SetControlFocus(edtpasswd);
}

// Marks the code edit in error when another record already uses the code; when m_sInitValues
// parses as an id, that record is left out of the count. Nothing is blocked here.
void TfPersonnelFiles::codeExit()
{
    const QString code = edtcode->text().trimmed();
    if (code.isEmpty() || !edtcode->isEnabled())
        return;
    QString sql = QStringLiteral("select count(*) icount  from T_Bas_Personnel_Files where ");
    if (const auto id = RowId(m_sInitValues))
        sql += QStringLiteral("id<>") + QString::number(*id) + QStringLiteral(" and ");
    sql += QStringLiteral("code=") + SqlQuoted(code);
    TDM *dm = GetDM();
    if (dm && OpenSQL(sql, dm->qry1) &&
        dm->getFieldByName(QStringLiteral("icount")).trimmed().toLongLong() > 0)
        edtcode->SetError(true, QStringLiteral("工号已存在，请重新输入工号"));
}

// Any service object other than "1" resets the title lookup to its default value.
void TfPersonnelFiles::socodeChanged()
{
    if (btnsocode->QelValue().trimmed() != QLatin1String("1"))
        presetFirstRow(btntitles);
}

// Opens the department dialog in add mode. Only when it reports OK and its new id parses is the
// name read back and the new department selected; any failure leaves the lookup as it was.
void TfPersonnelFiles::quickAddDept()
{
    auto dialog = std::make_unique<TfDept>(nullptr, kDeptAddID);
    if (!dialog->initFm(1, QString(), rights::kDeptMenu + rights::kAdd))
        return;
    ShowModalDialog(dialog.get());
    if (!dialog->m_isOK)
        return;
    const auto id = RowId(dialog->m_sOnlyid);
    TDM *dm = GetDM();
    if (!id || !dm ||
        !OpenSQL(QStringLiteral("select name from t_bas_dept where id = ") + QString::number(*id),
                 dm->qry1))
        return;
    btndeptid->InitValue(QString::number(*id), dm->getFieldByName(QStringLiteral("name")));
}

// After a code is added, the lookup is bound to its class again and its list reloaded, so the new
// code can be picked; nothing is selected for the user.
void TfPersonnelFiles::quickAddCode(TkivButtonedEdit *edit, qint64 tag, const QString &classId,
                                    const QString &className)
{
    auto dialog = std::make_unique<TfCode>(nullptr, tag);
    if (!dialog->setClassName(classId, className))
        return;
    ShowModalDialog(dialog.get());
    if (!dialog->m_isOK)
        return;
    InitCodeLookupEdit(edit, classId, true);
    edit->LoadListData(QString());
}

// The dialog comes from the maker and is owned by the unique_ptr. The new role is selected only if
// the dialog reports OK, its id parses and the role's name can be read back.
void TfPersonnelFiles::quickAddRole()
{
    if (!RoleDialogMaker())
        return;
    std::unique_ptr<TfInputBase> dialog(RoleDialogMaker()());
    if (!dialog || !dialog->initFm(1, QString(), int(kRoleAddID)))
        return;
    ShowModalDialog(dialog.get());
    const auto id = RowId(dialog->m_sOnlyid);
    TDM *dm = GetDM();
    if (!dialog->m_isOK || !id || !dm ||
        !OpenSQL(QStringLiteral("select name from T_Sys_Role where id = ") + QString::number(*id),
                 dm->qry1))
        return;
    btnroleid->InitValue(QString::number(*id), dm->getFieldByName(QStringLiteral("name")));
}

// The focus goes to the name each time the dialog is shown, after the base class has handled the
// event.
void TfPersonnelFiles::showEvent(QShowEvent *e)
{
    TfDictDialog::showEvent(e);
    SetControlFocus(edtname);
}

// Returns true when any check failed. The first widget in error decides which tab is shown, and
// the collected messages are left for FunSave to display.
bool TfPersonnelFiles::CheckFMErr()
{
    TEditErrors errors(this, {edtcode, edtname, cbbsex, dtebirt, btndeptid, dtentryday,
                              edtlogincode, edtpasswd, edtpwdok, btnsocode, btnroleid});
    // The shared error marks know line, lookup and combo edits; the dates are marked here.
    for (TkivDateTimeEdit *date : {dtebirt, dtentryday})
        date->SetError(false, QString());
    QWidget *first = nullptr;
    auto add = [&](QWidget *w, const QString &text) {
        if (!first)
            first = w;
        // A date already marked in error keeps its first message.
        if (auto *date = dynamic_cast<TkivDateTimeEdit *>(w); date && !date->QelErrorState())
            date->SetError(true, text);
        errors.Add(w, text);
    };
    auto finish = [&] {
        if (first)
            pc->setCurrentIndex(tsUser->isAncestorOf(first) ? 1 : 0);
        return errors.Finish();
    };
    const QString code = edtcode->text().trimmed();
    // A code longer than 8 characters is refused; an empty code gets its own message.
    if (code.size() > 8)
        add(edtcode, QStringLiteral("工号超出范围"));
    if (code.isEmpty())
        add(edtcode, QStringLiteral("工号不可为空"));
    // m_iOpt 2 is modification, where the code is locked, so only new records are checked for a
    // duplicate code.
    if (m_iOpt != 2 && !code.isEmpty() &&
        CountOf(this, QStringLiteral("select count(*) count from T_Bas_Personnel_Files where "
                                     "code=") +
                          SqlQuoted(code)) != 0)
        add(edtcode, QStringLiteral("工号已存在，请重新输入工号"));
    if (edtname->text().trimmed().isEmpty())
        add(edtname, QStringLiteral("姓名不可为空"));
    if (cbbsex->QelValue().trimmed().isEmpty())
        add(cbbsex, QStringLiteral("性别不可为空"));
    // Compared with the time now, as the dates are stored: a birth date 54750 days back is
    // already too old, tomorrow's is still accepted.
    const QDate birth = dtebirt->date();
    const QDateTime now = QDateTime::currentDateTime();
    if (!birth.isValid())
        add(dtebirt, QStringLiteral("出生年月不可为空"));
    else if (birth.startOfDay() > now.addDays(1) ||
             birth.startOfDay() < now.addDays(-kOldestBirthDays))
        add(dtebirt, QStringLiteral("请确认出生年月是否正确"));
    // A department needs both shown text and a numeric id. Without one, or with entry after
    // conversion, validation stops there, so the account fields are not checked in the same pass.
    if (btndeptid->text().trimmed().isEmpty() || !RowId(btndeptid->QelValue())) {
        add(btndeptid, QStringLiteral("科室不可为空"));
        return finish();
    }
    if (dtentryday->date() > dtconvday->date()) {
        add(dtentryday, QStringLiteral("入职时间不能晚于转正时间"));
        return finish();
    }
    // Account fields are checked only while the account tab is visible, that is for an existing
    // account or a ticked add-user box.
    if (pc->isTabVisible(1)) {
        if (edtlogincode->text().trimmed().isEmpty())
            add(edtlogincode, QStringLiteral("编号不可为空"));
        // An existing account keeps its password: its edits stay empty and disabled.
        if (!bUserFlag) {
            if (edtpasswd->text().isEmpty())
                add(edtpasswd, QStringLiteral("密码不可为空"));
            if (edtpasswd->text() != edtpwdok->text())
                add(edtpwdok, QStringLiteral("两次输入密码不一致"));
        }
        if (btnsocode->QelValue().trimmed().isEmpty())
            add(btnsocode, QStringLiteral("服务对象不可为空"));
        if (!RowId(btnroleid->QelValue()) || btnroleid->text().trimmed().isEmpty())
            add(btnroleid, QStringLiteral("角色不能为空"));
    }
    return finish();
}

// Builds the insert or update for the staff row through the shared statement builder, keyed on id
// and with every value quoted. A department that does not parse is stored as 0. insertid carries
// this save's fresh key, which FunSave's role update uses to find the row again; a new row starts
// with role 0.
QString TfPersonnelFiles::staffStatement(qint64 insertId, const QString &id) const
{
    const bool adding = m_iOpt != 2;
    TResSql *res = GetQelParam()->qelResSql();
    res->setTable(TableName(), QStringLiteral(" id = ") + id, true);
    if (adding)
        res->AddParam(QStringLiteral("id"), id, qelStrQuoted);
    QString wb;
    const QList<QPair<QString, QString>> values = {
        {QStringLiteral("code"), edtcode->text().trimmed()},
        {QStringLiteral("name"), edtname->text().trimmed()},
        {QStringLiteral("sex"), cbbsex->QelValue().trimmed()},
        {QStringLiteral("birthday"), dateText(dtebirt)},
        {QStringLiteral("maritalsts"), btnmarrage->QelValue().trimmed()},
        {QStringLiteral("household"), edthouseh->text().trimmed()},
        {QStringLiteral("adress"), edtaddress->text().trimmed()},
        {QStringLiteral("nativeplace"), btnnativep->QelValue().trimmed()},
        {QStringLiteral("family"), edtfamily->text().trimmed()},
        {QStringLiteral("phoneno"), edtphoneno->text().trimmed()},
        {QStringLiteral("education"), btnedu->QelValue().trimmed()},
        {QStringLiteral("cellphoneno"), edtcellphoneno->text().trimmed()},
        {QStringLiteral("experience"), edtexperience->text().trimmed()},
        {QStringLiteral("idcardno"), edtidcardno->text().trimmed()},
        {QStringLiteral("identitycode"), btnidentity->QelValue().trimmed()},
        {QStringLiteral("practiceLV"), btnpracticeLV->QelValue().trimmed()},
        {QStringLiteral("worktime"), dateText(dtworktime)},
        {QStringLiteral("deptid"), QString::number(RowId(btndeptid->QelValue()).value_or(0))},
        {QStringLiteral("entryday"), dateText(dtentryday)},
        {QStringLiteral("convday"), dateText(dtconvday)},
        {QStringLiteral("certid"), edtcertid->text().trimmed()},
        {QStringLiteral("major"), edtmajor->text().trimmed()},
        {QStringLiteral("usertype"), btnusertype->QelValue().trimmed()},
        {QStringLiteral("insertid"), QString::number(insertId)},
        {QStringLiteral("pinyin"), edtpinyin->text().trimmed()},
        {QStringLiteral("wb"), edtwb->text().trimmed()},
    };
    for (const auto &[column, value] : values)
        res->AddParam(column, value, qelStrQuoted);
    if (adding)
        res->AddParam(QStringLiteral("roleid"), QStringLiteral("0"), qelStrQuoted);
    return adding ? res->getInsert(false) : res->getUpdate(false);
}

// The eight account editors, passed as one list to OpenLevelCombos, ShowAccountRow and
// AccountStatement.
TAccountEditors TfPersonnelFiles::accountEditors() const
{
    return {btnsocode,      btntitles,          edtscode,     cbbrecipelevel,
            cbbpreciouslevel, cbbanesthesialevel, cbbdruglevel, cbbnervelevel};
}

// Returns true only when the whole transaction succeeded. All statements run in one TransSQL, so
// the staff row, the account and the role update are written together or not at all.
bool TfPersonnelFiles::FunSave()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    if (CheckFMErr()) {
        ShowFormErrors(QString());
        return false;
    }
    TDM *dm = GetDM();
    TAppPara *para = GetAppPara();
    if (!dm || !para)
        return false;
    const bool adding = m_iOpt != 2;
    const QString loginCode = edtlogincode->text().trimmed();
    auto refuseCode = [this](const QString &hint) {
        edtlogincode->clear();
        edtpasswd->clear();
        pc->setCurrentIndex(1);
        SetControlFocus(edtlogincode);
        ShowHintMessage(hint, true, 1500);
    };
    // When modifying, the accounts are counted again just before writing. A failed count
    // (negative) stops the save. More than one account with a login code is refused, and the fresh
    // count replaces the one read on load.
    if (!adding) {
        // The accounts again: another window may have made one since this record was read.
        const qint64 accounts =
            CountOf(this, QStringLiteral("select count(*) count from T_Bas_user where "
                                         "personnelfilesid = ") +
                              SqlQuoted(m_sInitValues));
        if (accounts < 0)
            return false;
        if (accounts > 1 && !loginCode.isEmpty()) {
            refuseCode(QStringLiteral("该编号已有账号！"));
            return false;
        }
        m_accounts = int(accounts);
    }
    // A new record writes an account only when the add-user box is ticked; an existing one writes
    // it whenever the account tab is visible. Either way the login code must not be empty.
    // Example: a loaded record with an account has bUserFlag set, so writeAccount is true but
    // newAccount is false and no password is sent.
    const bool writeAccount = (bFlag || (!adding && pc->isTabVisible(1))) && !loginCode.isEmpty();
    // A person loaded without an account gets a new one: an account made meanwhile by
    // another window is not overwritten.
    const bool newAccount = writeAccount && (adding || !bUserFlag);
    // A record loaded without an account, whose recount now finds one, is refused rather than
    // given a second account.
    if (!adding && newAccount && m_accounts > 0) {
        refuseCode(QStringLiteral("该编号已有账号！"));
        return false;
    }

    // Two fresh keys on a new record: one for insertid and one for the staff id. A modified record
    // keeps its id but still gets a new insertid, which the role update below matches.
    const qint64 insertId = para->GetKeyID();
    const QString staffId = adding ? QString::number(para->GetKeyID()) : m_sInitValues;
    TStringList sqls;
    const QString staff = staffStatement(insertId, staffId);
    if (staff.isEmpty())
        return false;
    sqls.Add(staff);
    if (writeAccount) {
        // Only a new account gets a password here; an existing one keeps what it holds.
        sqls.Add(AccountStatement(
            accountEditors(), staffId, newAccount,
            newAccount ? AccountPassword(edtlogincode->text().trimmed(), edtpasswd->text())
                       : QString()));
        // The role is written by a separate statement that finds the staff row through this save's
        // insertid.
        sqls.Add(QStringLiteral("update  T_Bas_Personnel_Files set roleid =") +
                 QString::number(RowId(btnroleid->QelValue()).value_or(0)) +
                 QStringLiteral(" where insertid =") + SqlQuoted(QString::number(insertId)));
        // The privilege procedure runs only for a new account, and only when the system account
        // parameter is "0".
        if (newAccount &&
            GetQelParam()->getSysParam(qel::params::kSysAccountParamRights).trimmed() == u"0")
            sqls.Add(QStringLiteral("exec P_ParamPrivilege ") + SqlQuoted(loginCode));
    }
    // After a failed transaction, an account now found for this staff id means another window made
    // one, and the code is refused; any other failure goes to the general recheck.
    if (!TransSQL(sqls)) {
        // The unique account per staff record refuses a second account made meanwhile.
        if (newAccount && CountOf(this, QStringLiteral("select count(*) count from T_Bas_user "
                                                       "where personnelfilesid = ") +
                                            SqlQuoted(staffId)) > 0)
            refuseCode(QStringLiteral("该编号已有账号！"));
        else
            RecheckAfterFailedWrite();
        return false;
    }
    m_isUser = writeAccount;
    m_sOnlyid = staffId;
    const QString name = edtname->text().trimmed();
    const QString newDept = QString::number(RowId(btndeptid->QelValue()).value_or(0));
    // A department change on an existing record is logged with the old and new names, e.g. old id
    // "12" against new id "15"; a new record or an unchanged department writes no log.
    if (!adding && newDept != m_sOldDeptID)
        SetLogByDB(GetQelParam()->m_opterName + QStringLiteral(" 修改【") + name +
                       QStringLiteral("】科室: 原科室【") + m_sOldDeptName +
                       QStringLiteral("】 更改 新科室【") + btndeptid->text().trimmed() +
                       QStringLiteral("】"),
                   m_sInitValues);
    SaveDone(name, edtname);
    pc->setCurrentIndex(0);
    return true;
}
