/*
 * Edits one measurement unit row and guards changes to its type. The constructor lays out the
 * fields and routes the save action to FunSave. initAdd and initModify fill the fields. FunSave
 * then runs typeChangeAllowed, CheckFMErr and the duplicate-name confirmation, in that order,
 * before writing. UseCountSql and NoUseCondition build the same use lookup: the first as a count
 * read before the write, the second as a where-clause condition on the update itself. m_sType
 * carries the loaded type from initModify through the guard and moves to the saved type once a
 * modify succeeds; m_bTypeGuarded tells FunSave which write path the guard chose.
 */
#include "modules/master/dictionaries/units_dialog.h"

#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "core/session/form_messages.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/shared/guards/guarded_write.h"
#include "modules/shared/baseforms/dialog_fields.h"

#include <QLabel>

using qel::baseforms::CountOf;
using qel::baseforms::FillInitials;

namespace
{
// Length limit of the code edit; the edit also accepts integer input only.
constexpr int kUnitCodeMaxLength = 5;

// True only for a single character from '0' through '4'; "", "10" or "5" give false, so both SQL
// builders return empty and the guard refuses the change.
bool isUnitType(const QString &type)
{
    return type.size() == 1 && type[0] >= QLatin1Char('0') && type[0] <= QLatin1Char('4');
}

// Lookup of commodity rows of the listed item types that use the code as base, dosage or packing
// unit; itemTypes is pasted in as an SQL list such as "0,1,2", and quotedCode must already be
// quoted.
QString commodityUses(const QString &itemTypes, const QString &quotedCode)
{
    return QStringLiteral("select 1 from dbo.T_Bas_Commodities_Dict where itemtype in (") +
           itemTypes + QStringLiteral(") and (baseunitcode=") + quotedCode +
           QStringLiteral(" or dosageunitcode=") + quotedCode +
           QStringLiteral(" or packingunitcode =") + quotedCode + QLatin1Char(')');
}

QString feeUses(const QString &quotedCode)
{
    return QStringLiteral("select 1 from dbo.T_Bas_Fee_Dict where unit =") + quotedCode;
}
} // namespace

TfUnitsManager::TfUnitsManager(QWidget *parent, qint64 tag) : TfDictDialog(parent, tag)
{
    setObjectName(QStringLiteral("fUnitsManager"));
    setWindowTitle(QStringLiteral("单位管理"));
    resize(560, 240);
    lblGroup = new QLabel(QStringLiteral("单位："), pnlClient);
    lblGroup->setObjectName(QStringLiteral("lblGroup"));
    lblGroup->setGeometry(16, 4, 200, 18);
    edtCode = NewEdit("edtCode", QStringLiteral("编　　号:"), kUnitCodeMaxLength,
                      QRect(90, 28, 170, 22));
    edtCode->setQelEditStyle(esInteger);
    edtCode->setQelNeeded(true);
    edtName = NewEdit("edtName", QStringLiteral("名　　称:"), 15, QRect(350, 28, 170, 22));
    edtName->setQelNeeded(true);
    edtOrderno = NewEdit("edtOrderno", QStringLiteral("排 序 号:"), 5, QRect(90, 62, 170, 22));
    edtOrderno->setQelEditStyle(esABSInteger);
    cbbType = new TkivComboEdit(pnlClient);
    cbbType->setObjectName(QStringLiteral("cbbType"));
    cbbType->setQelLabelPosition(lpLeft);
    cbbType->setQelCaption(QStringLiteral("类　　型:"));
    cbbType->setQelLabelVisible(true);
    cbbType->setGeometry(350, 62, 170, 22);
    cbbType->Loaded();
    edtPinyin = NewEdit("edtPinyin", QStringLiteral("拼　　音:"), 15, QRect(90, 96, 170, 22));
    edtWB = NewEdit("edtWB", QStringLiteral("五　　笔:"), 15, QRect(350, 96, 170, 22));

    // Each change of the name refills the pinyin and wubi edits through FillInitials.
    connect(edtName, &QLineEdit::textChanged, this,
            [this] { FillInitials(edtName, edtPinyin, edtWB); });
    act_Save->OnExecute = [this](QObject *) { FunSave(); };
    // FormCreate comes after every control exists and the save handler is set.
    FormCreate();
    LoadBackground();
}

// For oldType "1" and code C this gives not exists (select 1 from dbo.T_Bas_Commodities_Dict where
// itemtype in (1) and (baseunitcode=C or dosageunitcode=C or packingunitcode =C)). Type "3" tests
// fee items only. Type "4" joins with and the commodity test over item types 0, 1 and 2 and the
// fee test.
QString TfUnitsManager::NoUseCondition(const QString &oldType, const QString &unitCode)
{
    if (!isUnitType(oldType))
        return QString();
    const QString code = SqlQuoted(unitCode);
    if (oldType == QLatin1String("3"))
        return QStringLiteral("not exists (") + feeUses(code) + QLatin1Char(')');
    if (oldType == QLatin1String("4"))
        return QStringLiteral("not exists (") + commodityUses(QStringLiteral("0,1,2"), code) +
               QStringLiteral(") and not exists (") + feeUses(code) + QLatin1Char(')');
    return QStringLiteral("not exists (") + commodityUses(oldType, code) + QLatin1Char(')');
}

// Mirrors NoUseCondition as counts. "3" counts fee items and "0" to "2" count commodities of that
// item type. "4" sums the commodity count over item types 0, 1 and 2 and the fee count through a
// union all aliased a. Each branch yields one column named count.
QString TfUnitsManager::UseCountSql(const QString &oldType, const QString &unitCode)
{
    if (!isUnitType(oldType))
        return QString();
    const QString code = SqlQuoted(unitCode);
    const QString commodities =
        QStringLiteral("select count(1) count from dbo.T_Bas_Commodities_Dict where ");
    const QString units = QStringLiteral(" and (baseunitcode=") + code +
                          QStringLiteral(" or dosageunitcode=") + code +
                          QStringLiteral(" or packingunitcode =") + code + QLatin1Char(')');
    const QString fees =
        QStringLiteral("select count(1) count from dbo.T_Bas_Fee_Dict where unit =") + code;
    if (oldType == QLatin1String("3"))
        return fees;
    if (oldType == QLatin1String("4"))
        return QStringLiteral("select sum(count) count from ( ") + commodities +
               QStringLiteral("itemtype in(0,1,2)") + units + QStringLiteral(" union all ") +
               fees + QStringLiteral(") a");
    return commodities + QStringLiteral("itemtype=") + oldType + units;
}

void TfUnitsManager::initControl()
{
    cbbType->OpenData(
        QStringLiteral("select code,name from t_bas_code_detail where classid = 92 and state =0"),
        false);
}

// A new unit has no loaded type, so m_sType is cleared and the type guard lets the save through;
// the proposed code stays editable.
void TfUnitsManager::initAdd()
{
    BeginAdd();
    m_sType.clear();
    edtCode->setEnabled(true);
    edtCode->setText(qel::baseforms::NextNumericCode(this, QString::number(kUnitClass)));
    for (TkivLabeledEdit *e : {edtName, edtOrderno, edtPinyin, edtWB})
        e->clear();
}

// m_sType keeps the loaded type for the type guard. m_sOldName feeds the duplicate-name check, and
// m_sOldCode feeds the guarded update's where clause. The code edit is locked because a modify
// never changes the code.
bool TfUnitsManager::initModify(const QString &sId)
{
    if (!OpenModifyRow(sId, QStringLiteral("fUnitsManagerView")))
        return false;
    TDM *dm = GetDM();
    const auto field = [dm](const char *name) {
        return dm->getFieldByName(QString::fromLatin1(name)).trimmed();
    };
    edtName->setText(field("name"));
    edtCode->setText(field("code"));
    m_sType = field("typeid");
    cbbType->setQelValue(m_sType);
    edtOrderno->setText(field("Orderno"));
    edtPinyin->setText(field("pinyin"));
    edtWB->setText(field("wb"));
    edtCode->setEnabled(false);
    m_sOldName = edtName->text();
    m_sOldCode = edtCode->text();
    return true;
}

// Returns true when an error was found; FunSave shows the errors and stops on true.
bool TfUnitsManager::CheckFMErr()
{
    qel::baseforms::TEditErrors errors(this, {edtCode, edtName});
    const QString code = edtCode->text().trimmed();
    if (code.isEmpty())
        errors.Add(edtCode, QStringLiteral("单位不可为空"));
    if (edtName->text().trimmed().isEmpty())
        errors.Add(edtName, QStringLiteral("名称不可为空"));
    // Units are the codes of class 7 (the code is locked while modifying).
    CheckCode(edtCode, errors, {}, QStringLiteral("7"));
    return errors.Finish();
}

void TfUnitsManager::putOldTypeBack()
{
    cbbType->setQelValue(m_sType);
    SetControlFocus(cbbType);
}

// On add (m_iOpt other than 2), on a change to "4", or with the type unchanged, the save goes on
// unguarded. Otherwise the old type must be "0" to "4" and its use count must be zero; a nonzero
// count puts the old type back. The flag is cleared first so a true left from an earlier save is
// never reused.
bool TfUnitsManager::typeChangeAllowed()
{
    m_bTypeGuarded = false;
    const QString type = cbbType->QelValue().trimmed();
    if (m_iOpt != 2 || type == QLatin1String("4") || type == m_sType)
        return true;
    const QString countSql = UseCountSql(m_sType, edtCode->text().trimmed());
    if (countSql.isEmpty()) {
        ShowHintMessage(QStringLiteral("原单位类型【") + m_sType +
                            QStringLiteral("】无法识别，不可更改类型"),
                        true, 1500);
        putOldTypeBack();
        return false;
    }
    const qint64 uses = CountOf(this, countSql);
    if (uses < 0)
        return false; // the server's error has been shown
    if (uses > 0) {
        ShowHintMessage(QString::fromUtf8(kTypeInUse), true, 1500);
        putOldTypeBack();
        return false;
    }
    m_bTypeGuarded = true;
    return true;
}

// The event lock skips a reentrant save. The type guard runs before the field checks, so a refused
// type change stops with its own hint before any field error is shown.
bool TfUnitsManager::FunSave()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    if (!typeChangeAllowed())
        return false;
    if (CheckFMErr()) {
        ShowFormErrors(QString());
        return false;
    }
    const QString name = edtName->text().trimmed();
    const QString code = edtCode->text().trimmed();
    if (!qel::baseforms::ConfirmDuplicateName(
            this,
            QStringLiteral("select count(*) count from T_Bas_code_detail where classid =7 and "
                           "name = ") +
                SqlQuoted(name),
            name, m_sOldName))
        return false;
    const auto text = [](const TkivLabeledEdit *e) { return e->text().trimmed(); };
    const qel::master::TColumnValues values = {
        {QStringLiteral("code"), code},
        {QStringLiteral("classid"), QString::number(kUnitClass)},
        {QStringLiteral("name"), name},
        {QStringLiteral("Orderno"), text(edtOrderno)},
        {QStringLiteral("value"), cbbType->QelValue().trimmed()},
        {QStringLiteral("pinyin"), text(edtPinyin)},
        {QStringLiteral("wb"), text(edtWB)}};
    // ExecGuarded requires exactly one affected row. A use saved after the count makes the no-use
    // condition fail and leaves zero rows, so the save is refused with the same hint and the old
    // type is restored in the combo.
    if (m_bTypeGuarded) {
        // Sent alone: a use saved since the count leaves the row unchanged.
        TResSql *res = GetQelParam()->qelResSql();
        res->setTable(TableName(),
                      QStringLiteral(" id = ") + m_sInitValues + QStringLiteral(" and classid = ") +
                          QString::number(kUnitClass) + QStringLiteral(" and ") +
                          NoUseCondition(m_sType, m_sOldCode),
                      true);
        for (const auto &[column, value] : values)
            res->AddParam(column, value, qelStrQuoted);
        const QString sql = res->getUpdate(false);
        if (sql.isEmpty() ||
            !qel::guards::ExecGuarded(this, sql, 1, QString::fromUtf8(kTypeInUse))) {
            putOldTypeBack();
            return false;
        }
    } else if (!SaveRow(values)) {
        return false;
    }
    // After a modify the saved type becomes the baseline, so a second save from the same dialog
    // guards against the new type.
    if (m_iOpt == 2)
        m_sType = cbbType->QelValue().trimmed();
    SetHisMainMess(qel::fmmess::kReloadCache, 0);
    // m_sOnlyid takes the unit's code, not a row id.
    m_sOnlyid = code;
    SaveDone(name, edtName);
    return true;
}
