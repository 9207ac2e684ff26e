/*
 * Implements the fee-class list and its add/modify dialog. The list wires rights, toolbar buttons
 * and actions. Disabling first counts uses in the fee and commodity dictionaries, then runs a
 * guarded update that tests the uses again. The dialog loads its combos and lookup in initControl
 * and fills its fields in initModify. act_SaveExecute runs the service-object check, the form
 * check and a duplicate-name confirmation. It then writes one transaction: an optional in-use
 * guard, the insert or update, and an optional category push into T_Bas_Fee_dict. UseCountSql and
 * UnusedCondition build the count and the not-exists test for the same service-object codes 0, 1
 * and 2.
 */
#include "modules/master/dictionaries/fee_class.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/skinned_controls.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/sql_steps.h"
#include "modules/master/dictionaries/class_tree.h"
#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/privilege_ids.h"
#include "modules/shared/baseforms/code_dialog.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "modules/shared/guards/guarded_write.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/string_list.h"

#include <QCheckBox>
#include <QToolBar>
#include <memory>

namespace rights = qel::master::rights;

using qel::baseforms::CountOf;

namespace
{
// Shared by the count check and the guarded update, so both report the same message.
constexpr const char *kFeeClassInUse = "已使用的费用分类不可停用";
// Shown by CheckSObjectErr and by the guard inside the save transaction.
constexpr const char *kSoCodeInUse = "服务对象已使用不可更改！";
} // namespace

TfFeeClassView::TfFeeClassView(QWidget *parent) : TfFilterBase(parent, kMenuID)
{
    qel::master::SetUpListNames(this, kMenuID,
                                {"fFeeClassView", "费用种类", QStringLiteral("T_Bas_Fee_Class"),
                                 "fFeeClassView", "fFeeClassViewPrint"});

    // The initials rebuild shares the modify right and sits in the modify button's menu.
    ac_PinYin = new TQelAction(QStringLiteral("ac_PinYin"), QStringLiteral("拼音/五笔维护"),
                               QKeySequence(), this);
    act_Add->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    act_Modify->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    SetComponentTag(act_Add, kMenuID + rights::kAdd);
    SetComponentTag(act_Modify, kMenuID + rights::kModify);
    SetComponentTag(ac_PinYin, kMenuID + rights::kModify);
    SetComponentTag(act_Disable, kMenuID + rights::kState);
    SetComponentTag(act_Enable, kMenuID + rights::kState);
    SetComponentTag(ac_Export, kMenuID + rights::kExport);
    for (QObject *print : {act_Print, act_PrintPreview, act_PrintDesign})
        SetComponentTag(print, kMenuID + rights::kPrint);
    SetComponentTag(act_Refresh, kMenuID + rights::kRefresh);
    SetComponentTag(ac_ShowCol, kMenuID + rights::kShowCol);

    using qel::master::AddButtonMenu;
    using qel::master::AddListButton;
    // New buttons go before the toolbar's first existing action. value(0) gives null when the
    // toolbar has no actions.
    QAction *stateButton = ToolBar2->actions().value(0);
    btnAdd = AddListButton(this, "btnAdd", act_Add, stateButton);
    btnModify = AddListButton(this, "btnModify", act_Modify, stateButton);
    AddButtonMenu(btnModify, {ac_PinYin});
    btnRefresh = AddListButton(this, "btnRefresh", act_Refresh);
    btnExport = AddListButton(this, "btnExport", ac_Export);
    btnPrint = AddListButton(this, "btnPrint", act_Print);
    AddButtonMenu(btnPrint, {act_Print, act_PrintPreview, act_PrintDesign});
    btnShowCol = AddListButton(this, "btnShowCol", ac_ShowCol);
    btnHelp = AddListButton(this, "btnHelp", ac_help);
    btnClose = AddListButton(this, "btnClose", act_Close);

    // Add and modify use the shared dictionary helpers with TfFeeClass. act_Enable gets no handler
    // here.
    act_Add->OnExecute = [this](QObject *) { qel::master::AddRecord<TfFeeClass>(this); };
    act_Modify->OnExecute = [this](QObject *) {
        qel::master::ModifyRecord<TfFeeClass>(this, QStringLiteral("请选择费用分类"));
    };
    act_Disable->OnExecute = [this](QObject *s) { act_FeeDisableExecute(s); };
    ac_PinYin->OnExecute = [this](QObject *) {
        qel::master::RebuildInitials(this, ac_PinYin, QStringLiteral("T_Bas_Fee_Class"), false);
    };
    FormCreate();
}

void TfFeeClassView::act_FeeDisableExecute(QObject *)
{
    // Nothing happens without a selected record.
    if (!qel::master::HasSelectedRecord(this))
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, act_Disable);
    if (lock.Skipped())
        return;
    // RowIdText gives empty text for an unreadable id, which ends the disable. The id is then
    // appended unquoted to every query below.
    const QString id = qel::sql::RowIdText(SG->GetValue(QStringLiteral("id")));
    if (id.isEmpty())
        return;
    // An unreadable count counts as a use.
    for (const char *table : {"T_Bas_Fee_dict", "T_Bas_Commodities_Dict"})
        if (CountOf(this, QStringLiteral("select count(*) count from ") +
                              QLatin1String(table) + QStringLiteral(" where feeclassid = ") +
                              id) != 0) {
            ShowHintMessage(QString::fromUtf8(kFeeClassInUse), true, 1500);
            return;
        }
    const QString name = SG->GetValue(QStringLiteral("name")).trimmed();
    TAppPara *para = GetAppPara();
    // Without app parameters, or without a Yes answer, nothing is written.
    if (!para || para->qelMessageBox(QStringLiteral("是否停用【") + name + QStringLiteral("】"),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // A use added after the counts keeps the row in use: the update says so by its count.
    const QString sql =
        QStringLiteral("update T_Bas_Fee_Class  set state = 1 where id =  ") + id +
        QStringLiteral(" and not exists (select 1 from T_Bas_Fee_dict where feeclassid = ") + id +
        QStringLiteral(") and not exists (select 1 from T_Bas_Commodities_Dict where "
                       "feeclassid = ") +
        id + QLatin1Char(')');
    // ExecGuarded is given 1 as the row count. Any other count means a use appeared after the
    // checks, and the in-use message is shown.
    if (!qel::guards::ExecGuarded(this, sql, 1, QString::fromUtf8(kFeeClassInUse)))
        return;
    // After success, the change is logged with the id, then bteSearchQelDelayChange is called.
    SetLogByDB(QStringLiteral("停用") + name, id);
    bteSearchQelDelayChange();
}

// -------------------------------------------------------------------------- dialog

TfFeeClass::TfFeeClass(QWidget *parent, qint64 tag) : TfDictDialog(parent, tag)
{
    setObjectName(QStringLiteral("fFeeClass"));
    setWindowTitle(QStringLiteral("费用种类"));
    resize(600, 330);
    m_bKeyFromHost = true;
    edtCode = NewEdit("edtCode", QStringLiteral("编　　号："), 0, QRect(90, 16, 170, 22));
    edtCode->setQelNeeded(true);
    edtName = NewEdit("edtName", QStringLiteral("名　　称："), 10, QRect(370, 16, 190, 22));
    edtName->setQelNeeded(true);
    bteSoCode = new TkivComboEdit(pnlClient);
    bteSoCode->setObjectName(QStringLiteral("bteSoCode"));
    bteSoCode->setQelLabelPosition(lpLeft);
    bteSoCode->setQelCaption(QStringLiteral("服务对象："));
    bteSoCode->setQelNeeded(true);
    bteSoCode->setQelLabelVisible(true);
    bteSoCode->setGeometry(90, 50, 170, 22);
    bteSoCode->Loaded();
    bteFinanceClass = NewLookup("bteFinanceClass", QStringLiteral("财务分类："),
                                QRect(370, 50, 166, 22));
    bteFinanceClass->setQelNeeded(true);
    btnFinanceClassAdd = new TkivBitBtn(pnlClient);
    btnFinanceClassAdd->setObjectName(QStringLiteral("btnFinanceClassAdd"));
    btnFinanceClassAdd->setText(QStringLiteral("+"));
    btnFinanceClassAdd->setGeometry(538, 50, 22, 22);
    // The quick-add button carries its own right id, not one under kMenuID.
    SetComponentTag(btnFinanceClassAdd, rights::kFinanceClassQuickAdd);
    cmbdtCateGory = new TkivComboEdit(pnlClient);
    cmbdtCateGory->setObjectName(QStringLiteral("cmbdtCateGory"));
    cmbdtCateGory->setQelLabelPosition(lpLeft);
    cmbdtCateGory->setQelCaption(QStringLiteral("类　　别："));
    cmbdtCateGory->setQelLabelVisible(true);
    cmbdtCateGory->setGeometry(90, 84, 170, 22);
    cmbdtCateGory->Loaded();
    edtSCode = NewEdit("edtSCode", QStringLiteral("简　　码："), 1, QRect(370, 84, 190, 22));
    edtOrderNo = NewEdit("edtOrderNo", QStringLiteral("排 序 号："), 5, QRect(90, 118, 170, 22));
    edtPinYin = NewEdit("edtPinYin", QStringLiteral("拼　　音："), 30, QRect(370, 118, 190, 22));
    edtwb = NewEdit("edtwb", QStringLiteral("五　　笔："), 30, QRect(90, 152, 170, 22));
    chkType = new QCheckBox(QStringLiteral("类别应用到全部分类"), pnlClient);
    chkType->setObjectName(QStringLiteral("chkType"));
    chkType->setGeometry(370, 152, 190, 22);

    // FillInitials runs on every change of the name text.
    connect(edtName, &QLineEdit::textChanged, this,
            [this] { qel::baseforms::FillInitials(edtName, edtPinYin, edtwb); });
    connect(btnFinanceClassAdd, &QPushButton::clicked, this, [this] { btnFinanceClassAddClick(); });
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    FormCreate();
    LoadBackground();
}

void TfFeeClass::initControl()
{
    // m_sSoCode is reset, so an add has no original service object.
    m_sSoCode.clear();
    // Each combo is loaded only while it is empty. Every initControl then resets the service
    // object to the first entry, or to none when the list is empty.
    if (bteSoCode->count() == 0)
        bteSoCode->OpenData(QStringLiteral("select code,name from dbo.T_Bas_code_detail where "
                                           "classid=58 and state=0"),
                            false);
    bteSoCode->setCurrentIndex(bteSoCode->count() > 0 ? 0 : -1);
    // Class "46" is the code class that the quick-add dialog also opens for finance classes.
    InitCodeLookupEdit(bteFinanceClass, QStringLiteral("46"), true);
    if (cmbdtCateGory->count() == 0) {
        TqelParam *session = GetQelParam();
        // The category list comes from the resource SQL "CommBox"/"ffeeViewCateGory". It is
        // skipped when there is no session or the SQL is empty.
        if (session && session->setSqlAppCode(QStringLiteral("CommBox"),
                                              QStringLiteral("ffeeViewCateGory"))) {
            const QString sql = session->qelResSql()->getsql();
            if (!sql.isEmpty())
                cmbdtCateGory->OpenData(sql, false);
        }
    }
}

void TfFeeClass::initAdd()
{
    BeginAdd();
    // ProposeCode supplies the code and the other edits start empty. The combos keep what
    // initControl set.
    edtCode->setText(ProposeCode());
    for (TkivLabeledEdit *e : {edtName, edtSCode, edtOrderNo, edtPinYin, edtwb})
        e->clear();
}

bool TfFeeClass::initModify(const QString &sId)
{
    // A failed OpenModifyRow fails the modify. The fields below read the row it opened through the
    // data module.
    if (!OpenModifyRow(sId, QStringLiteral("fFeeClassModify")))
        return false;
    TDM *dm = GetDM();
    const auto field = [dm](const char *name) {
        return dm->getFieldByName(QString::fromLatin1(name)).trimmed();
    };
    edtCode->setText(field("code"));
    edtName->setText(field("name"));
    // The loaded service object, which CheckSObjectErr and the save compare against.
    m_sSoCode = field("sotype");
    bteSoCode->setQelValue(m_sSoCode);
    qel::baseforms::SetLookupValue(bteFinanceClass, field("acode"), field("aname"));
    cmbdtCateGory->setQelValue(field("CateGory"));
    edtSCode->setText(field("scode"));
    edtOrderNo->setText(field("orderno"));
    edtPinYin->setText(field("pinyin"));
    edtwb->setText(field("wb"));
    // m_sOldName is passed to ConfirmDuplicateName on save. m_sOldCode is kept alongside it.
    m_sOldName = edtName->text();
    m_sOldCode = edtCode->text();
    return true;
}

// Counts the dictionary rows that use the class for service object so: 1 counts commodities, 0
// counts fees, and 2 sums commodities of itemtype 0 and fees. Any other code gives empty text,
// which CheckSObjectErr reports as invalid.
QString TfFeeClass::UseCountSql(const QString &so, const QString &id)
{
    if (so == u"1")
        return QStringLiteral("select count(1) count from dbo.T_Bas_Commodities_Dict where "
                              "feeclassid =") + id;
    if (so == u"0")
        return QStringLiteral("select count(1) count from dbo.T_Bas_Fee_Dict where feeclassid =") +
               id;
    if (so == u"2")
        return QStringLiteral("select sum(count) count from ( select count(1) count from "
                              "dbo.T_Bas_Commodities_Dict where itemtype in(0) and ( feeclassid "
                              "=") +
               id +
               QStringLiteral(") union all select count(1) count from dbo.T_Bas_Fee_Dict where "
                              "feeclassid =") +
               id + QStringLiteral(") a");
    return QString();
}

// Example: so "2" and id 7 give "not exists (select 1 from T_Bas_Commodities_Dict where feeclassid
// = 7 and itemtype in (0)) and not exists (select 1 from T_Bas_Fee_Dict where feeclassid = 7)".
// goods is left unclosed so the itemtype filter can go inside its parenthesis.
QString TfFeeClass::UnusedCondition(const QString &so, const QString &id)
{
    const QString fees =
        QStringLiteral("not exists (select 1 from T_Bas_Fee_Dict where feeclassid = ") + id +
        QLatin1Char(')');
    const QString goods =
        QStringLiteral("not exists (select 1 from T_Bas_Commodities_Dict where feeclassid = ") +
        id;
    if (so == u"0")
        return fees;
    if (so == u"1")
        return goods + QLatin1Char(')');
    if (so == u"2")
        return goods + QStringLiteral(" and itemtype in (0)) and ") + fees;
    return QString();
}

bool TfFeeClass::CheckSObjectErr()
{
    const QString so = bteSoCode->QelValue().trimmed();
    // Nothing is checked when adding, when the service object is unchanged, or when the new value
    // is "2". Otherwise the uses under the old service object decide.
    if (m_iOpt != 2 || so == m_sSoCode || so == u"2")
        return true;
    const QString sql = UseCountSql(m_sSoCode, m_sInitValues);
    if (sql.isEmpty()) {
        ShowHintMessage(QStringLiteral("原服务对象【") + m_sSoCode +
                            QStringLiteral("】无效，不可更改服务对象"),
                        true, 1500);
        return false;
    }
    // A negative count means the count failed, and the change is refused without a hint here.
    const qint64 used = CountOf(this, sql);
    if (used < 0)
        return false;
    // When the class is in use, the combo is put back to the original value and focused.
    if (used > 0) {
        ShowHintMessage(QString::fromUtf8(kSoCodeInUse), true, 1500);
        bteSoCode->setQelValue(m_sSoCode);
        SetControlFocus(bteSoCode);
        return false;
    }
    return true;
}

bool TfFeeClass::CheckFMErr()
{
    // TEditErrors covers the four listed edits. Finish returns true when any error was added,
    // which is what the caller's test expects.
    qel::baseforms::TEditErrors errors(this, {edtCode, edtName, bteSoCode, bteFinanceClass});
    const QString code = edtCode->text().trimmed();
    // A code longer than kCodeMaxLength and an empty code are both marked. CheckCode then runs
    // with ProposeCode as its callback.
    if (code.size() > kCodeMaxLength)
        errors.Add(edtCode, QStringLiteral("编号超出范围"));
    if (code.isEmpty())
        errors.Add(edtCode, QStringLiteral("编号不可为空"));
    if (edtName->text().trimmed().isEmpty())
        errors.Add(edtName, QStringLiteral("名称不可为空"));
    if (bteSoCode->QelValue().trimmed().isEmpty())
        errors.Add(bteSoCode, QStringLiteral("服务对象不可为空"));
    if (bteFinanceClass->QelValue().trimmed().isEmpty())
        errors.Add(bteFinanceClass, QStringLiteral("财务分类不可为空"));
    CheckCode(edtCode, errors, [this] { return ProposeCode(); });
    return errors.Finish();
}

bool TfFeeClass::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    // The service-object check runs before the form check and shows its own hints.
    if (!CheckSObjectErr())
        return false;
    if (CheckFMErr()) {
        ShowFormErrors(QString());
        return false;
    }
    const bool adding = m_iOpt != 2;
    // The category push happens only on modify with the box ticked. On add, a ticked box still
    // asks the question but writes nothing extra.
    const bool pushCategory = !adding && chkType->isChecked();
    TAppPara *para = GetAppPara();
    if (!para)
        return false;
    if (chkType->isChecked() &&
        para->qelMessageBox(QStringLiteral("确定要将类别应用到项目字典里的类别？"),
                            MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    const QString name = edtName->text().trimmed();
    const QString code = edtCode->text().trimmed();
    // ConfirmDuplicateName gets the count query and the old name. A false return stops the save.
    if (!qel::baseforms::ConfirmDuplicateName(
            this,
            QStringLiteral("select count(*) count from T_Bas_Fee_Class where name = ") +
                SqlQuoted(name),
            name, m_sOldName))
        return false;
    const QString so = bteSoCode->QelValue().trimmed();
    const QString acode = bteFinanceClass->QelValue().trimmed();
    const QString category = cmbdtCateGory->QelValue().trimmed();
    // Modify needs a readable id. On add the id may be empty, since only the update uses the
    // condition built from it.
    const QString id = qel::sql::RowIdText(m_sInitValues);
    if (!adding && id.isEmpty())
        return false;

    TStringList sqls;
    // The use test again inside the transaction: a use added after it refuses the change.
    if (!adding && so != m_sSoCode && so != u"2") {
        const QString unused = UnusedCondition(m_sSoCode, id);
        // An unknown old code gives no condition, and the save stops.
        if (unused.isEmpty())
            return false;
        sqls.Add(QStringLiteral("update T_Bas_Fee_Class set sotype = sotype where id = ") + id +
                 QStringLiteral(" and ") + unused);
        sqls.Add(qel::guards::RowsGuardStatement(1, QString::fromUtf8(kSoCodeInUse)));
    }
    TResSql *res = GetQelParam()->qelResSql();
    // The id condition serves the update. When adding, a new key from the key generator is set as
    // the id column.
    res->setTable(TableName(), QStringLiteral(" id = ") + id, true);
    if (adding)
        res->AddParam(QStringLiteral("id"), QString::number(para->GetKeyID()), qelStrQuoted);
    const auto text = [](const TkivLabeledEdit *e) { return e->text().trimmed(); };
    // All nine columns are added as quoted strings, orderno included.
    for (const auto &[column, value] :
         {std::pair{QStringLiteral("code"), code}, std::pair{QStringLiteral("name"), name},
          std::pair{QStringLiteral("sotype"), so}, std::pair{QStringLiteral("acode"), acode},
          std::pair{QStringLiteral("category"), category},
          std::pair{QStringLiteral("scode"), text(edtSCode)},
          std::pair{QStringLiteral("orderno"), text(edtOrderNo)},
          std::pair{QStringLiteral("pinyin"), text(edtPinYin)},
          std::pair{QStringLiteral("wb"), text(edtwb)}})
        res->AddParam(column, value, qelStrQuoted);
    const QString row = adding ? res->getInsert(false) : res->getUpdate(false);
    if (row.isEmpty())
        return false;
    sqls.Add(row);
    // The category push runs in the same transaction, after the row write.
    if (pushCategory)
        sqls.Add(QStringLiteral("update T_Bas_Fee_dict set category =") + SqlQuoted(category) +
                 QStringLiteral(" where feeclassid =") + id);
    if (!TransSQL(sqls)) {
        // Any transaction failure leads to RecheckAfterFailedWrite, including a refusal by the
        // in-use guard.
        RecheckAfterFailedWrite();
        return false;
    }
    if (!adding)
        m_sSoCode = so;
    // Saved whatever the read-back says: the caller reloads on m_isOK.
    m_isOK = true;
    TDM *dm = GetDM();
    // m_sOnlyid becomes the largest id matching name, code, finance class and service object. It
    // stays unchanged if the select fails.
    if (dm && OpenSQL(QStringLiteral("select max(id)id from T_Bas_Fee_Class where name = ") +
                          SqlQuoted(name) + QStringLiteral(" and code = ") + SqlQuoted(code) +
                          QStringLiteral(" and acode = ") + SqlQuoted(acode) +
                          QStringLiteral(" and sotype = ") + SqlQuoted(so),
                      dm->qry1))
        m_sOnlyid = dm->getFieldByName(QStringLiteral("id")).trimmed();
    SaveDone(name, edtName);
    return true;
}

void TfFeeClass::btnFinanceClassAddClick()
{
    auto dialog = std::make_unique<TfCode>();
    // The code dialog is opened for class 46. If setClassName fails, nothing opens.
    if (!dialog->setClassName(QStringLiteral("46"), QStringLiteral("财务分类")))
        return;
    qel::baseforms::ShowModalDialog(dialog.get());
    if (!dialog->m_isOK)
        return;
    // After a save, the lookup is reloaded and set to the new code with its saved name.
    InitCodeLookupEdit(bteFinanceClass, QStringLiteral("46"), true);
    qel::baseforms::SetLookupValue(bteFinanceClass, dialog->m_sOnlyid, dialog->SavedName());
}
