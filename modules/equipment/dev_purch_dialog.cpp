/*
 * Runs the dialog that adds, copies or modifies one row of T_Dev_Detail. The constructor builds
 * the two tabs, connects each lookup to a name check and each "+" button to a quick add, and
 * routes the save action to FunSave. initControl binds the lookups to their lists; initAdd or
 * initModify then fills the fields. While initModify loads, m_loading and m_lookupsLoaded keep
 * checkLookupName from querying. FunSave validates through CheckFMErr and writes an insert or an
 * update, chosen by m_iOpt. The copy button switches m_iOpt between 1 and 2.
 */
#include "modules/equipment/dev_purch_dialog.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/edits/plain_edits.h"
#include "controls/skin/skinned_controls.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/equipment/drive_dialog.h"
#include "modules/equipment/eq_dialog_steps.h"
#include "modules/equipment/privilege_ids.h"
#include "modules/shared/guards/guarded_write.h"
#include "modules/shared/baseforms/dept_dialog.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/currency.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/format.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace ids = qel::equipment::ids;

using namespace qel::baseforms;
using qel::guards::RowId;

namespace
{
const QString kPurchDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
} // namespace

namespace qel::equipment
{
namespace
{
// One maker shared by every dialog in the process, built on first use. SetStaffDialogMaker
// replaces it; the constructor and addStaff read it.
TStaffDialogMaker &staffMaker()
{
    static TStaffDialogMaker maker;
    return maker;
}

// A money text with two decimals; what is no number counts as 0.
QString twoDecimals(const QString &text)
{
    // Any text that does not parse becomes zero. Example: " 7 " is trimmed to "7" and formatted as
    // "7.00"; "abc" becomes "0.00".
    Currency value;
    if (!Currency::tryParse(text.trimmed(), value))
        value = Currency();
    return FormatCurr(QStringLiteral("0.00"), value.rounded(2));
}
} // namespace

void SetStaffDialogMaker(TStaffDialogMaker maker)
{
    staffMaker() = std::move(maker);
}
} // namespace qel::equipment

TfDevPurch::TfDevPurch(QWidget *parent, qint64 tag) : TfRecordDialog(parent, tag)
{
    setObjectName(QStringLiteral("fDevPurch"));
    setWindowTitle(QStringLiteral("购增信息"));
    resize(640, 420);
    PageControl1 = new QTabWidget(pnlClient);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto *client = new QVBoxLayout(pnlClient);
    client->setContentsMargins(4, 4, 4, 4);
    client->addWidget(PageControl1);
    auto *tsBase = new QWidget;
    tsBase->setObjectName(QStringLiteral("tsBase"));
    auto *tsExtra = new QWidget;
    tsExtra->setObjectName(QStringLiteral("tsExtra"));
    PageControl1->addTab(tsBase, QStringLiteral("基本信息"));
    PageControl1->addTab(tsExtra, QStringLiteral("附加信息"));

    // A widget hides when its parent changes, so each reparented field must be shown again or it
    // stays invisible on its tab.
    const auto onTab = [](QWidget *w, QWidget *tab) {
        w->setParent(tab);
        w->show();
    };
    const auto edit = [&](QWidget *tab, const char *name, const QString &caption, int maxLength,
                          const QRect &at) {
        TkivLabeledEdit *e = NewEdit(name, caption, maxLength, at);
        onTab(e, tab);
        return e;
    };
    const auto lookup = [&](QWidget *tab, const char *name, const QString &caption,
                            const QRect &at) {
        TkivButtonedEdit *e = NewLookup(name, caption, at);
        onTab(e, tab);
        return e;
    };
    // A tagId of 0 leaves the button without a component tag; the depreciation "+" is built that
    // way.
    const auto plus = [](QWidget *tab, const char *name, const QRect &at, qint64 tagId) {
        auto *b = new QToolButton(tab);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QStringLiteral("+"));
        b->setGeometry(at);
        if (tagId)
            SetComponentTag(b, tagId);
        return b;
    };
    const auto date = [&](QWidget *tab, const char *name, const QString &caption,
                          const QRect &at) {
        auto *d = new TkivDateTimeEdit(tab);
        d->setObjectName(QString::fromLatin1(name));
        d->setQelLabelPosition(lpLeft);
        d->setQelCaption(caption);
        d->setQelLabelVisible(true);
        d->QelSetDateFormat(kPurchDateTimeFormat);
        d->setGeometry(at);
        d->Loaded();
        return d;
    };

    // 基本信息
    edtcode = edit(tsBase, "edtcode", QStringLiteral("编    码："), 20, QRect(90, 12, 170, 22));
    // The code is proposed by NextCode rather than typed, but it must still be filled before a
    // save.
    edtcode->setEnabled(false);
    edtcode->setQelNeeded(true);
    btnname = lookup(tsBase, "btnname", QStringLiteral("名    称："), QRect(380, 12, 166, 22));
    btnname->setQelNeeded(true);
    btndevnameadd = plus(tsBase, "btndevnameadd", QRect(548, 12, 22, 22), kDevNameAddID);
    btnunit = lookup(tsBase, "btnunit", QStringLiteral("单    位："), QRect(90, 44, 146, 22));
    btnunitadd = plus(tsBase, "btnunitadd", QRect(238, 44, 22, 22), kUnitAddID);
    edtmachinecode = edit(tsBase, "edtmachinecode", QStringLiteral("机器编码："), 30,
                          QRect(380, 44, 190, 22));
    dttpurchasetime =
        date(tsBase, "dttpurchasetime", QStringLiteral("购置时间："), QRect(90, 76, 170, 22));
    btnpurchaser =
        lookup(tsBase, "btnpurchaser", QStringLiteral("购买人员："), QRect(380, 76, 166, 22));
    btnpurchaseradd =
        plus(tsBase, "btnpurchaseradd", QRect(548, 76, 22, 22), kPurchaserAddID);
    edtcprice = edit(tsBase, "edtcprice", QStringLiteral("采购金额："), 10, QRect(90, 108, 170, 22));
    edtcprice->setQelEditStyle(esABSFloat);
    btnpurchaseway =
        lookup(tsBase, "btnpurchaseway", QStringLiteral("购置方式："), QRect(380, 108, 166, 22));
    btnpurchasewayadd =
        plus(tsBase, "btnpurchasewayadd", QRect(548, 108, 22, 22), kPurchaseWayAddID);
    btndeptid = lookup(tsBase, "btndeptid", QStringLiteral("保管科室："), QRect(90, 140, 146, 22));
    btndeptid->setQelNeeded(true);
    deptidadd = plus(tsBase, "deptidadd", QRect(238, 140, 22, 22), kDeptAddID);
    btnkeeperid =
        lookup(tsBase, "btnkeeperid", QStringLiteral("保 管 人："), QRect(380, 140, 166, 22));
    btnkeeperid->setQelNeeded(true);
    btnkeeperidadd = plus(tsBase, "btnkeeperidadd", QRect(548, 140, 22, 22), kKeeperAddID);
    edtdescribe =
        edit(tsBase, "edtdescribe", QStringLiteral("描    述："), 100, QRect(90, 172, 480, 22));
    memo = new TkivMemo(tsBase);
    memo->setObjectName(QStringLiteral("memo"));
    memo->setQelLabelPosition(lpLeft);
    memo->setQelCaption(QStringLiteral("说    明："));
    memo->setQelLabelVisible(true);
    memo->setGeometry(QRect(90, 204, 480, 90));
    memo->Loaded();

    // 附加信息
    dttproducedate =
        date(tsExtra, "dttproducedate", QStringLiteral("生产时间："), QRect(110, 12, 170, 22));
    edtmaxusemonths = edit(tsExtra, "edtmaxusemonths", QStringLiteral("使用月限："), 3,
                           QRect(400, 12, 170, 22));
    edtmaxusemonths->setQelEditStyle(esABSInteger);
    edtproducearea = edit(tsExtra, "edtproducearea", QStringLiteral("产    地："), 100,
                          QRect(110, 44, 170, 22));
    edtdepreciateamt = edit(tsExtra, "edtdepreciateamt", QStringLiteral("累计折旧金额："), 0,
                            QRect(400, 44, 170, 22));
    edtdepreciateamt->setQelEditStyle(esABSFloat);
    edtvalue = edit(tsExtra, "edtvalue", QStringLiteral("净    值："), 0, QRect(110, 76, 170, 22));
    edtvalue->setQelEditStyle(esABSFloat);
    btndepreciateid = lookup(tsExtra, "btndepreciateid", QStringLiteral("折旧方式："),
                             QRect(400, 76, 146, 22));
    btndepreciateidadd = plus(tsExtra, "btndepreciateidadd", QRect(548, 76, 22, 22), 0);
    edtsellername = edit(tsExtra, "edtsellername", QStringLiteral("售方人员："), 20,
                         QRect(110, 108, 170, 22));
    edtsellerInfo = edit(tsExtra, "edtsellerInfo", QStringLiteral("售方资料："), 20,
                         QRect(400, 108, 170, 22));
    edtsellertel = edit(tsExtra, "edtsellertel", QStringLiteral("售方电话："), 11,
                        QRect(110, 140, 170, 22));
    edtsellertel->setQelEditStyle(esABSInteger);

    // Copy, left of the save button.
    btncopy = new QPushButton(QStringLiteral("复制"), pnlBottom);
    btncopy->setObjectName(QStringLiteral("btncopy"));
    // The button goes just before Save only when the bottom panel has a horizontal layout. If
    // btnSave is not in that layout, indexOf gives -1 and the button is appended at the end.
    if (auto *bottom = qobject_cast<QHBoxLayout *>(pnlBottom->layout()))
        bottom->insertWidget(bottom->indexOf(btnSave), btncopy);
    // One button serves both copy and cancel; ac_EditExecute reads its caption to choose which.
    connect(btncopy, &QPushButton::clicked, this, [this] { ac_EditExecute(); });

    // Amounts are reformatted when editing ends, so the user sees the two-decimal form before
    // saving.
    for (TkivLabeledEdit *money : {edtcprice, edtdepreciateamt, edtvalue})
        connect(money, &QLineEdit::editingFinished, this,
                [money] { money->setText(qel::equipment::twoDecimals(money->text())); });

    // Typed names a lookup's list lacks (see checkLookupName).
    const auto check = [this](TkivButtonedEdit *e, const char *sql, const char *error) {
        e->OnQelChange = [this, e, sql, error](QObject *) {
            checkLookupName(e, QString::fromUtf8(sql), QString::fromUtf8(error));
        };
    };
    check(btnname, "select count(code) count from t_dev_master where name = ",
          "设备名称不存在，请重新选择");
    check(btnunit, "select count(code) count from t_bas_code_detail where classid = 7 and name = ",
          "单位不存在，请重新选择");
    check(btnpurchaser, "select count(code) count from T_Bas_Personnel_Files where name = ",
          "不存在该人员，请重新选择");
    check(btnpurchaseway,
          "select count(code) count from t_bas_code_detail where classid = 1089 and name = ",
          "购置方式不存在，请重新选择");
    check(btndeptid, "select count(code) count from t_bas_dept where name = ",
          "科室名称不存在，请重新选择");
    check(btndepreciateid,
          "select count(code) count from t_bas_code_detail where classid = 1090 and name = ",
          "折旧方式不存在，请重新选择");
    // The keeper is checked only among staff of the department set at that moment. With no
    // department the query compares deptid = null, which matches no row in SQL, so the count is 0.
    btnkeeperid->OnQelChange = [this](QObject *) {
        const std::optional<qint64> dept = RowId(btndeptid->QelValue());
        checkLookupName(btnkeeperid,
                        QStringLiteral("select count(code) count from T_Bas_Personnel_Files "
                                       "where deptid = ") +
                            (dept ? QString::number(*dept) : QStringLiteral("null")) +
                            QStringLiteral(" and name = "),
                        QStringLiteral("该保管人不存在，请重新选择"));
    };
    // Choosing a department clears the keeper and narrows the keeper list to that department's
    // staff.
    btndeptid->OnQelSelected = [this](QObject *) { deptSelected(); };
    // The keeper list is rebuilt each time it drops down, so it follows whatever department is set
    // then.
    btnkeeperid->OnQelDropDown = [this](QObject *, int, int, QString &, QString &, bool &) {
        setKeeperList();
    };

    // The kind lookup is re-initialised even when the add is cancelled, so its list always shows
    // the current master names.
    connect(btndevnameadd, &QToolButton::clicked, this, [this] {
        TfDrive dialog;
        if (dialog.initFm(1, QString(), ids::kDeptAdd))
            addRow(&dialog, btnname, QStringLiteral("select name from T_Dev_Master where id = "));
        InitCodeLookupEdit(btnname, QStringLiteral("devname"), true);
    });
    connect(deptidadd, &QToolButton::clicked, this, [this] {
        TfDept dialog;
        if (dialog.initFm(1, QString(), ids::kDeptAdd))
            addRow(&dialog, btndeptid, QStringLiteral("select name from T_Bas_Dept where id = "));
    });
    connect(btnkeeperidadd, &QToolButton::clicked, this, [this] { addStaff(btnkeeperid); });
    connect(btnpurchaseradd, &QToolButton::clicked, this, [this] { addStaff(btnpurchaser); });
    connect(btnunitadd, &QToolButton::clicked, this, [this] {
        qel::equipment::AddCodeAndSelect(this, btnunit, QStringLiteral("7"), QStringLiteral("单位"));
    });
    connect(btnpurchasewayadd, &QToolButton::clicked, this, [this] {
        qel::equipment::AddCodeAndSelect(this, btnpurchaseway, QStringLiteral("1089"),
                                         QStringLiteral("购置方式"));
    });
    connect(btndepreciateidadd, &QToolButton::clicked, this, [this] {
        qel::equipment::AddCodeAndSelect(this, btndepreciateid, QStringLiteral("1090"),
                                         QStringLiteral("折旧方式"));
    });
    act_Save->OnExecute = [this](QObject *) { FunSave(); };
    FormCreate();
    LoadBackground();
    // No staff dialog in this program: nothing to add staff with.
    const bool staff = bool(qel::equipment::staffMaker());
    // Each button keeps any disabled state set by FormCreate or LoadBackground, and is also
    // disabled when no staff maker existed when this dialog was built.
    btnkeeperidadd->setEnabled(btnkeeperidadd->isEnabled() && staff);
    btnpurchaseradd->setEnabled(btnpurchaseradd->isEnabled() && staff);
}

void TfDevPurch::initControl()
{
    // Name checks stay off until a modify load has finished.
    m_lookupsLoaded = false;
    InitCodeLookupEdit(btnunit, QStringLiteral("7"), true);
    InitCodeLookupEdit(btnpurchaser, QStringLiteral("purchaser"), true);
    InitCodeLookupEdit(btnpurchaseway, QStringLiteral("1089"), true);
    InitCodeLookupEdit(btndeptid, QStringLiteral("keepdeptid"), true);
    InitCodeLookupEdit(btnkeeperid, QStringLiteral("keeperid"), true);
    // Runs after the keeper's InitCodeLookupEdit, so the list SQL it assigns replaces whatever the
    // keeper had at that point.
    setKeeperList();
    InitCodeLookupEdit(btndepreciateid, QStringLiteral("1090"), true);
    InitCodeLookupEdit(btnname, QStringLiteral("devname"), true);
    btnname->QelShowTitle = true;
}

QString TfDevPurch::NextCode()
{
    return qel::equipment::NextPlainCode(this, QStringLiteral("T_Dev_Detail"));
}

void TfDevPurch::initAdd()
{
    // BeginAdd runs first; the fields are then reset over whatever state it leaves.
    BeginAdd();
    edtcode->setText(NextCode());
    // Copy applies only to a loaded asset, so the button is hidden while adding.
    btncopy->hide();
    for (TkivLabeledEdit *money : {edtcprice, edtdepreciateamt, edtvalue})
        money->setText(QStringLiteral("0.00"));
    memo->setText(QString());
    for (TkivLabeledEdit *e : {edtmachinecode, edtdescribe, edtmaxusemonths, edtproducearea,
                               edtsellername, edtsellerInfo, edtsellertel})
        e->clear();
}

bool TfDevPurch::initModify(const QString &sId)
{
    m_lookupsLoaded = false;
    // setText and SetLookupValue below can fire OnQelChange; m_loading makes checkLookupName
    // return without querying.
    m_loading = true;
    // OpenModifyRow loads the row through the named query into the data module, and the fields are
    // then read from it by name.
    const bool opened = OpenModifyRow(sId, QStringLiteral("fDevPurchViewModify"));
    if (opened) {
        TDM *dm = GetDM();
        const auto field = [dm](const char *name) {
            return dm->getFieldByName(QString::fromLatin1(name));
        };
        edtcode->setText(field("code"));
        edtcprice->setText(qel::equipment::twoDecimals(field("cprice")));
        edtmachinecode->setText(field("machinecode"));
        edtdescribe->setText(field("describe"));
        edtmaxusemonths->setText(field("maxusemonths"));
        edtproducearea->setText(field("producearea"));
        edtdepreciateamt->setText(qel::equipment::twoDecimals(field("depreciateamt")));
        edtvalue->setText(qel::equipment::twoDecimals(field("value")));
        edtsellername->setText(field("sellername"));
        edtsellertel->setText(field("sellertel"));
        edtsellerInfo->setText(field("sellerInfo"));
        memo->setText(field("memo"));
        const QString devName = field("devname");
        const QString devId = field("devid").trimmed();
        const QString dept = field("deptid").trimmed();
        SetLookupValue(btnname, devId, devName);
        // The department is set and the keeper list limited to it before the keeper value is set.
        SetLookupValue(btndeptid, dept);
        setKeeperList();
        SetLookupValue(btnunit, field("unit").trimmed());
        SetLookupValue(btnpurchaser, field("purchaser").trimmed());
        SetLookupValue(btnpurchaseway, field("purchaseway").trimmed());
        SetLookupValue(btnkeeperid, field("keeperid").trimmed());
        SetLookupValue(btndepreciateid, field("depreciateid").trimmed());
        // Each stored time is cut to its first 19 characters, the length of "yyyy-MM-dd HH:mm:ss",
        // so a trailing fraction such as ".000" does not break parsing. Empty or unparsable values
        // show the current time.
        for (auto [editor, name] : {std::pair{dttpurchasetime, "purchasetime"},
                                    std::pair{dttproducedate, "producedate"}}) {
            const QDateTime at =
                QDateTime::fromString(field(name).trimmed().left(19), kPurchDateTimeFormat);
            editor->setDateTime(at.isValid() ? at : QDateTime::currentDateTime());
        }
        m_sOldName = devName;
        m_sOldCode = edtcode->text();
        // Typed lookup names are checked only from this point on, and only when the row opened.
        m_lookupsLoaded = true;
    }
    // Cleared on both paths, so a failed open does not leave checks disabled.
    m_loading = false;
    return opened;
}

void TfDevPurch::showEvent(QShowEvent *e)
{
    TfRecordDialog::showEvent(e);
    // Spontaneous shows come from the window system, for example a restore. Only shows started by
    // the program reset the copy caption and the focus.
    if (e->spontaneous())
        return;
    btncopy->setText(QStringLiteral("复制"));
    SetControlFocus(edtmachinecode);
}

void TfDevPurch::checkLookupName(TkivButtonedEdit *edit, const QString &countSql,
                                 const QString &error)
{
    const QString text = edit->text().trimmed();
    // Nothing is queried during a load, before a modify load, or for blank text.
    if (m_loading || !m_lookupsLoaded || text.isEmpty())
        return;
    // The quoted text is appended to the caller's count query; a count of 0 marks the edit with
    // the error.
    if (CountOf(this, countSql + SqlQuoted(text)) == 0)
        edit->SetError(true, error);
}

void TfDevPurch::setKeeperList()
{
    const std::optional<qint64> dept = RowId(btndeptid->QelValue());
    QString sql = QStringLiteral("select id,name from T_Bas_Personnel_Files");
    // No department id means the list holds all staff.
    if (dept)
        sql += QStringLiteral(" where deptid = ") + QString::number(*dept);
    btnkeeperid->QelInputPara()->s_SQL = sql;
    // The list query returns id then name; one column is hidden and no title is shown.
    btnkeeperid->QelHideColCount = 1;
    btnkeeperid->QelShowTitle = false;
}

void TfDevPurch::deptSelected()
{
    // Cleared first so a keeper from the previous department does not stay selected.
    btnkeeperid->InitValue(QString(), QString());
    setKeeperList();
}

void TfDevPurch::addRow(TfInputBase *dialog, TkivButtonedEdit *edit, const QString &nameSql)
{
    ShowModalDialog(dialog);
    // A cancelled dialog or a non-numeric m_sOnlyid changes nothing.
    const std::optional<qint64> id = RowId(dialog->m_sOnlyid);
    if (!dialog->m_isOK || !id)
        return;
    TDM *dm = GetDM();
    QString name;
    // If the name query fails, the lookup still gets the new id, with an empty name.
    if (dm && OpenSQL(nameSql + QString::number(*id), dm->qry1))
        name = dm->getFieldByName(QStringLiteral("name"));
    SetLookupValue(edit, QString::number(*id), name);
}

void TfDevPurch::addStaff(TkivButtonedEdit *edit)
{
    const qel::equipment::TStaffDialogMaker &maker = qel::equipment::staffMaker();
    // Without a maker nothing opens; the constructor has already disabled both buttons in that
    // case.
    if (!maker)
        return;
    // The unique_ptr deletes the dialog when addStaff returns.
    std::unique_ptr<TfInputBase> dialog(maker());
    if (!dialog || !dialog->initFm(1, QString(), ids::kStaffMenu))
        return;
    addRow(dialog.get(), edit, QStringLiteral("select name from T_Bas_Personnel_Files where id = "));
    // The buyer list is reloaded after any staff add, so the new person shows there too. The
    // keeper list is rebuilt only when the keeper was the target.
    InitCodeLookupEdit(btnpurchaser, QStringLiteral("purchaser"), true);
    if (edit == btnkeeperid)
        setKeeperList();
}

void TfDevPurch::ac_EditExecute()
{
    if (btncopy->text() == QStringLiteral("复制")) {
        // m_iOpt 1 makes FunSave insert. The loaded values stay, a new code is proposed, and
        // series mode is turned off and locked.
        m_iOpt = 1;
        btncopy->setText(QStringLiteral("取消"));
        chkSeries->setChecked(false);
        chkSeries->setEnabled(false);
        edtcode->setText(NextCode());
        return;
    }
    // Cancel returns to modify and reloads the row from m_sInitValues, dropping edits made during
    // the copy.
    m_iOpt = 2;
    btncopy->setText(QStringLiteral("复制"));
    chkSeries->setChecked(true);
    chkSeries->setEnabled(true);
    initModify(m_sInitValues);
}

bool TfDevPurch::CheckFMErr()
{
    // Finish returns true when errors were added; FunSave treats true as a failed check.
    TEditErrors errors(this, {edtcode, btnname, btnkeeperid});
    const QString name = btnname->text().trimmed();
    if (edtcode->text().trimmed().isEmpty())
        errors.Add(edtcode, QStringLiteral("设备编码不可为空"));
    // Only a non-empty name is looked up in T_Dev_Master; an empty name gets its own message
    // below.
    if (!name.isEmpty() &&
        CountOf(this, QStringLiteral("select count(*) count from T_Dev_Master where name = ") +
                          SqlQuoted(name)) == 0)
        errors.Add(btnname, QStringLiteral("设备名称【") + name + QStringLiteral("】不存在"));
    if (name.isEmpty())
        errors.Add(btnname, QStringLiteral("设备名称不可为空"));
    // Both the chosen id and the shown text must be set, so a typed keeper with no selected id
    // fails.
    if (btnkeeperid->QelValue().trimmed().isEmpty() || btnkeeperid->text().trimmed().isEmpty())
        errors.Add(btnkeeperid, QStringLiteral("设备保管人不可为空"));
    return errors.Finish();
}

bool TfDevPurch::FunSave()
{
    // The lock stops a second save from starting while one runs; a skipped call returns false.
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    if (CheckFMErr()) {
        ShowFormErrors(QString());
        return false;
    }
    // Every m_iOpt other than 2 inserts: both a plain add and a copy use 1.
    const bool adding = m_iOpt != 2;
    // Formatting again here means the written amounts have two decimals even if editingFinished
    // never fired.
    for (TkivLabeledEdit *money : {edtcprice, edtdepreciateamt, edtvalue})
        money->setText(qel::equipment::twoDecimals(money->text()));
    TqelParam *session = GetQelParam();
    TResSql *res = session->qelResSql();
    const auto value = [](TkivButtonedEdit *e) { return e->QelValue().trimmed(); };
    // The update targets the row whose id is m_sInitValues; an insert takes its row from the
    // parameters.
    res->setTable(QStringLiteral("T_Dev_Detail"), QStringLiteral(" id = ") + m_sInitValues, true);
    const QList<std::pair<const char *, QString>> params = {
        {"code", edtcode->text().trimmed()},
        {"cprice", edtcprice->text()},
        {"opter", session->m_opterID},
        {"machinecode", edtmachinecode->text().trimmed()},
        {"describe", edtdescribe->text().trimmed()},
        {"memo", memo->Text().left(2000)},
        {"maxusemonths", edtmaxusemonths->text().trimmed()},
        {"producearea", edtproducearea->text().trimmed()},
        {"depreciateamt", edtdepreciateamt->text()},
        {"sellername", edtsellername->text().trimmed()},
        {"sellertel", edtsellertel->text().trimmed()},
        {"sellerInfo", edtsellerInfo->text().trimmed()},
        {"value", edtvalue->text()},
        {"deptid", value(btndeptid)},
    };
    for (const auto &[name, v] : params)
        res->AddParam(QString::fromLatin1(name), v, qelStrQuoted);
    // A modify keeps the state the orders and the state menu gave the asset.
    if (adding)
        res->AddParam(QStringLiteral("state"), QStringLiteral("0"), qelStrQuoted);
    const QList<std::pair<const char *, QString>> rest = {
        {"unit", value(btnunit)},
        {"purchaser", value(btnpurchaser)},
        {"purchaseway", value(btnpurchaseway)},
        {"keeperid", value(btnkeeperid)},
        {"depreciateid", value(btndepreciateid)},
        {"devid", value(btnname)},
        {"purchasetime", dttpurchasetime->dateTime().toString(kPurchDateTimeFormat)},
        {"opttime", session->getSrcDateTime(false, true)},
        {"producedate", dttproducedate->dateTime().toString(kPurchDateTimeFormat)},
    };
    for (const auto &[name, v] : rest)
        res->AddParam(QString::fromLatin1(name), v, qelStrQuoted);
    const QString sql = adding ? res->getInsert(false) : res->getUpdate(false);
    // An empty statement ends the save with no message.
    if (sql.isEmpty())
        return false;
    const QString code = edtcode->text().trimmed();
    // When the insert fails and the code now exists, a fresh code is proposed so the next save can
    // succeed.
    if (!ExecSQL(sql)) {
        // Most likely another client saved this code first: offer the next one.
        if (adding &&
            CountOf(this, QStringLiteral("select count(*) count from T_Dev_Detail where code = ") +
                              SqlQuoted(code)) > 0)
            edtcode->setText(NextCode());
        return false;
    }
    if (adding) {
        TDM *dm = GetDM();
        // The insert does not return the new id, so it is read back by code into m_sOnlyid, where
        // a caller's addRow reads it.
        if (dm && OpenSQL(QStringLiteral("select id from T_Dev_Detail where code = ") +
                              SqlQuoted(code),
                          dm->qry1))
            m_sOnlyid = dm->getFieldByName(QStringLiteral("id")).trimmed();
    }
    m_isOK = true;
    // The log text is the action word followed by the kind lookup's value, which is its id; an add
    // is logged against key "0".
    SetLogByDB((adding ? QStringLiteral("增加") : QStringLiteral("修改")) + value(btnname),
               adding ? QStringLiteral("0") : m_sInitValues);
    // A continued add resets the form and proposes the next code; a modify stays loaded.
    if (ContinueAfterSave() && adding)
        initAdd();
    PageControl1->setCurrentIndex(0);
    SetControlFocus(btnname);
    return true;
}
