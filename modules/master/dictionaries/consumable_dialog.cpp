/*
 * Builds one edit dialog shared by consumables and materials, whose layout, lookups, price limit
 * and saved columns branch on the material flag, plus two small subclasses that fix that flag. The
 * constructor lays out the edits and wires their signals. initControl binds the lookup SQL and
 * defaults empty lookups, initAdd or initModify fills the fields, and btnCopyClick toggles a
 * loaded record into copy mode. act_SaveExecute runs CheckFMErr, builds a commodity record with
 * two price rows, writes its statements in one TransSQL call and, on an add, reads the new id back
 * by the insertid key. Consumable-only controls stay null for a material, so the shared steps
 * either check them or branch on the flag first.
 */
#include "modules/master/dictionaries/consumable_dialog.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "core/session/app_para.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/master/dictionaries/commodities_class.h"
#include "modules/master/dictionaries/commodity_record.h"
#include "modules/master/dictionaries/units_dialog.h"
#include "modules/master/privilege_ids.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/string_list.h"

#include <QLabel>
#include <QToolButton>

namespace rights = qel::master::rights;

using qel::baseforms::CountOf;
using qel::baseforms::FillInitials;
namespace commodity = qel::master::commodity;

namespace
{
// Extra where clause that is appended after each lookup query's own conditions in this dialog. It
// ORs like-matches on name, pinyin and wb against the same braced token, so the query it follows
// must already end inside a where clause.
const QString kGoodsSearch = QStringLiteral(" and (name  like '%{QELHISV3}%'  or pinyin  like "
                                            "'%{QELHISV3}%'  or wb  like '%{QELHISV3}%' )");

// Reads one column of the data module's current row by its Latin-1 name.
QString goodsField(TDM *dm, const char *name)
{
    return dm->getFieldByName(QString::fromLatin1(name));
}

// Shows a stored price with four decimals, so it matches what PriceLeft produces when the user
// leaves the edit. Text that does not parse is returned trimmed but otherwise unchanged.
QString goodsFourDecimals(const QString &text)
{
    Currency c;
    if (!Currency::tryParse(text.trimmed(), c))
        return text.trimmed();
    return c.toFixed(4);
}

// Empty or unparsable text gives a default-constructed Currency rather than an error, and callers
// compare the result against Currency() as zero.
Currency goodsMoney(const QString &text)
{
    Currency c;
    return Currency::tryParse(text.trimmed(), c) ? c : Currency();
}

// Optional numeric edits are saved as "0" rather than as an empty string.
QString goodsZeroWhenEmpty(const QString &text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("0") : text.trimmed();
}
} // namespace

// Lays out the fields on pnlClient using a running y, so the consumable-only rows push every later
// row down. A material skips the packing and auxiliary rows and gets a shorter window (300 instead
// of 400).
TfGoodsDictDialog::TfGoodsDictDialog(bool material, QWidget *parent, qint64 tag)
    : TfDictDialog(parent, tag), m_bMaterial(material)
{
    m_bKeyFromHost = true;
    resize(640, material ? 300 : 400);
    lblGroup = new QLabel(material ? QStringLiteral("物资信息：") : QStringLiteral("基本信息："),
                          pnlClient);
    lblGroup->setObjectName(QStringLiteral("lblGroup"));
    lblGroup->setGeometry(10, 4, 200, 20);

    edtCode = NewEdit("edtCode", QStringLiteral("编　　号："), kCodeMaxLength,
                      QRect(90, 28, 150, 22));
    edtCode->setQelEditStyle(esCode);
    edtCode->setQelNeeded(true);
    btnCopy = new QToolButton(pnlClient);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    btnCopy->setText(QStringLiteral("复制"));
    btnCopy->setToolTip(QStringLiteral("复制(T)"));
    btnCopy->setGeometry(245, 28, 50, 22);
    edtName = NewEdit("edtName", QStringLiteral("名　　称："), 30, QRect(390, 28, 220, 22));
    edtName->setQelNeeded(true);
    edtPinYin = NewEdit("edtPinYin", QStringLiteral("拼　　音："), 30, QRect(90, 58, 205, 22));
    edtWB = NewEdit("edtWB", QStringLiteral("五　　笔："), 30, QRect(390, 58, 220, 22));
    BtnCommoditiesClass =
        NewLookup("BtnCommoditiesClass",
                  material ? QStringLiteral("物资种类：") : QStringLiteral("耗材种类："),
                  QRect(90, 88, 180, 22));
    btnClassAdd =
        plusButton("btnClassAdd", QRect(272, 88, 23, 22), rights::kCommodityClassQuickAdd);
    edtSpeccode = NewEdit("edtSpeccode", QStringLiteral("规　　格："), material ? 60 : 30,
                          QRect(390, 88, 220, 22));
    BtnBaseunit = NewLookup("BtnBaseunit", QStringLiteral("基本单位："), QRect(90, 118, 180, 22));
    btnBaseunitAdd = plusButton("btnBaseunitAdd", QRect(272, 118, 23, 22), rights::kUnitQuickAdd);
    // y is the top of the next row. A consumable inserts the packing number row here, so its cost
    // price lands at y 148, while a material's lands at 118, beside the base unit.
    int y = 118;
    if (!material) {
        BtnPackingunit =
            NewLookup("BtnPackingunit", QStringLiteral("包装单位："), QRect(390, 118, 195, 22));
        btnPackingunitAdd =
            plusButton("btnPackingunitAdd", QRect(587, 118, 23, 22), rights::kUnitQuickAdd);
        y += 30;
        edtPackingratio =
            NewEdit("edtPackingratio", QStringLiteral("包 装 数："), 0, QRect(90, y, 205, 22));
        edtPackingratio->setQelEditStyle(esFloat);
        edtPackingratio->setText(QStringLiteral("1"));
        edtPackingratio->setQelNeeded(true);
    }
    edtCprice = NewEdit("edtCprice", QStringLiteral("成 本 价："), 10,
                        material ? QRect(390, y, 220, 22) : QRect(390, y, 220, 22));
    y += 30;
    edtUprice = NewEdit("edtUprice", QStringLiteral("单　　价："), 10, QRect(90, y, 205, 22));
    edtUprice->setQelNeeded(true);
    for (TkivLabeledEdit *e : {edtCprice, edtUprice}) {
        e->setQelEditStyle(esFloat);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Only a consumable starts its cost price at 0.00; a material's cost price starts empty.
    if (!material)
        edtCprice->setText(QStringLiteral("0.00"));
    edtScode = NewEdit("edtScode", QStringLiteral("简　　码："), 1, QRect(390, y, 220, 22));
    // Worked example: for a material, the unit price row sits at 148 and y moves on to 178. For a
    // consumable it sits at 178 and y moves on to 212, which leaves room for the auxiliary group
    // label.
    y += material ? 30 : 34;
    lblGroup2 = new QLabel(QStringLiteral("辅助信息："), pnlClient);
    lblGroup2->setObjectName(QStringLiteral("lblGroup2"));
    lblGroup2->setGeometry(10, y, 200, 20);
    // For a material this label is hidden and y is not advanced, so the origin and memo rows
    // follow the price row directly (178, then 208).
    lblGroup2->setVisible(!material);
    if (!material)
        y += 24;
    if (!material) {
        // The fee class is kept but not shown: a new consumable takes the first class.
        BtnFeeclass = NewLookup("BtnFeeclass", QStringLiteral("费用分类："), QRect(90, y, 180, 22));
        BtnFeeclass->hide();
        // Placed at the same position as the hidden fee class lookup, so the visible row shows
        // only the catalogue code and the shelf life.
        edtBasecode =
            NewEdit("edtBasecode", QStringLiteral("目录编码："), 30, QRect(90, y, 205, 22));
        edtBasecode->setQelEditStyle(esCode);
        edtBasecode->setToolTip(QStringLiteral("国家基本药品目录编码"));
        edtShelflifeno =
            NewEdit("edtShelflifeno", QStringLiteral("保 质 期："), 5, QRect(390, y, 190, 22));
        edtShelflifeno->setQelEditStyle(esInteger);
        auto *month = new QLabel(QStringLiteral("月"), pnlClient);
        month->setGeometry(585, y, 20, 22);
        y += 30;
    }
    edtProducearea = NewEdit("edtProducearea", QStringLiteral("产　　地："), material ? 30 : 60,
                             QRect(90, y, 205, 22));
    edtstockminnum =
        NewEdit("edtstockminnum", QStringLiteral("库存底数："), 5, QRect(390, y, 220, 22));
    edtstockminnum->setQelEditStyle(esInteger);
    edtstockminnum->setText(QStringLiteral("0"));
    y += 30;
    mmoMemo = NewEdit("mmoMemo", QStringLiteral("说　　明："), 60, QRect(90, y, 520, 22));

    // Bound at once: the list presets the class before the dialog is initialised.
    BtnCommoditiesClass->QelHideColCount = 1;
    BtnCommoditiesClass->QelShowTitle = false;
    BtnCommoditiesClass->QelInputPara()->s_SQL =
        m_bMaterial
            ? QStringLiteral("select id,name from dbo.T_Bas_Commodities_Class where  state =0 and "
                             " searchpath like '0_3_%'  and parentid <> 0")
            : QStringLiteral("select distinct a.id,a.name from dbo.T_Bas_Commodities_Class  a "
                             "where  state = 0 and   searchpath like '0_2_%'  and parentid <> 0");
    // The class list keeps active, non-root classes whose search path matches 0_3_% for materials
    // or 0_2_% for consumables, and then takes the search clause.
    BtnCommoditiesClass->QelInputPara()->s_SQL += kGoodsSearch;
    // Every change to the name refills the pinyin and WB edits through FillInitials.
    connect(edtName, &QLineEdit::textChanged, this,
            [this] { FillInitials(edtName, edtPinYin, edtWB); });
    // Leaving either price edit rewrites its text through PriceLeft against this item type's
    // limit. For example, 95000 typed on a consumable (limit 10000) becomes the zero value with
    // four decimals.
    for (TkivLabeledEdit *e : {edtUprice, edtCprice})
        connect(e, &QLineEdit::editingFinished, e,
                [this, e] { e->setText(PriceLeft(e->text(), PriceLimit())); });
    connect(btnCopy, &QToolButton::clicked, this, [this] {
        TQelFormEx::TEventLock lock(QelFormEx1, btnCopy);
        if (!lock.Skipped())
            btnCopyClick();
    });
    connect(btnClassAdd, &QToolButton::clicked, this, [this] { classAddClick(); });
    connect(btnBaseunitAdd, &QToolButton::clicked, this,
            [this] { unitAddClick(BtnBaseunit); });
    if (btnPackingunitAdd)
        connect(btnPackingunitAdd, &QToolButton::clicked, this,
                [this] { unitAddClick(BtnPackingunit); });
    // Ctrl+T acts only while the copy button is visible and reads 复制. initAdd hides the button, so
    // the shortcut does nothing on an add.
    ac_DrugCopy->OnExecute = [this](QObject *) {
        if (btnCopy->isVisible() && btnCopy->text() == QStringLiteral("复制"))
            btnCopyClick();
    };
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
}

// Quick-add button on pnlClient whose component tag is set to the given privilege id.
QToolButton *TfGoodsDictDialog::plusButton(const char *name, const QRect &geometry,
                                           qint64 privilegeId)
{
    auto *b = new QToolButton(pnlClient);
    b->setObjectName(QLatin1String(name));
    b->setText(QStringLiteral("+"));
    b->setGeometry(geometry);
    SetComponentTag(b, privilegeId);
    return b;
}

// Highest accepted price: 90000 for a material, 10000 for a consumable.
Currency TfGoodsDictDialog::PriceLimit() const
{
    return Currency::fromInt(m_bMaterial ? 90000 : 10000);
}

QString TfGoodsDictDialog::PriceLeft(const QString &text, Currency limit)
{
    // Only the trimmed emptiness check keeps the input, so text made only of whitespace comes back
    // untrimmed.
    if (text.trimmed().isEmpty())
        return text;
    Currency c;
    if (!Currency::tryParse(text.trimmed(), c) || c > limit)
        c = Currency();
    return c.toFixed(4);
}

void TfGoodsDictDialog::bindUnitLookup(TkivButtonedEdit *e)
{
    // Units of this item type (1 consumables, 2 materials) and units of every type (4).
    e->QelInputPara()->setQelTag(QStringLiteral("7"));
    // Lists only active code-detail rows of class 7, ordered by name length and then by name. The
    // search clause sits between the value filter and the ordering.
    e->QelHideColCount = 1;
    e->QelShowTitle = false;
    e->QelInputPara()->s_SQL =
        QStringLiteral("select code 编号,name 名称  from t_bas_code_detail  where state = 0  and "
                       "classid = 7 and value in(") +
        (m_bMaterial ? QStringLiteral("'2','4'") : QStringLiteral("'1','4'")) +
        QStringLiteral(")") + kGoodsSearch + QStringLiteral(" order by len(name),name");
}

void TfGoodsDictDialog::selectFirst(TkivButtonedEdit *e)
{
    // Clears the lookup first. If its data set is open and has rows, the first row's first column
    // becomes the value; with no rows the lookup stays empty.
    e->SetValue(QString(), true);
    TADOQuery *rows = e->DataSet();
    if (rows && rows->Active() && !rows->IsEmpty()) {
        rows->First();
        e->SetValue(rows->Fields(0)->AsString(), false);
    }
}

void TfGoodsDictDialog::initControl()
{
    // Only an empty class is defaulted, so a class that was already set before this call is kept.
    if (BtnCommoditiesClass->text().trimmed().isEmpty())
        selectFirst(BtnCommoditiesClass);
    bindUnitLookup(BtnBaseunit);
    if (BtnPackingunit)
        bindUnitLookup(BtnPackingunit);
    if (BtnFeeclass) {
        BtnFeeclass->QelHideColCount = 1;
        BtnFeeclass->QelShowTitle = false;
        BtnFeeclass->QelInputPara()->s_SQL =
            QStringLiteral("select id,name from dbo.T_Bas_Fee_Class where state=0");
        // The fee class lookup is hidden, so a consumable without a stored fee class gets the
        // first active one.
        if (BtnFeeclass->QelValue().trimmed().isEmpty())
            selectFirst(BtnFeeclass);
    }
}

void TfGoodsDictDialog::lockUnits(bool locked)
{
    // Null entries are skipped, so for a material only the base unit lookup and its quick-add
    // button are affected.
    for (QWidget *w : {static_cast<QWidget *>(edtPackingratio),
                       static_cast<QWidget *>(BtnPackingunit), static_cast<QWidget *>(BtnBaseunit)})
        if (w)
            w->setEnabled(!locked);
    // Locking both disables the unit edits and hides their quick-add buttons; unlocking restores
    // both.
    for (QToolButton *b : {btnBaseunitAdd, btnPackingunitAdd})
        if (b)
            b->setVisible(!locked);
}

void TfGoodsDictDialog::initAdd()
{
    BeginAdd();
    m_bCopy = false;
    // Clearing the stored id means no id from an earlier modify can reach the save, which uses
    // m_sInitValues as the record id only when not adding.
    m_sInitValues.clear();
    btnCopy->hide();
    // The copy button is hidden before a code is proposed, because copy mode applies only to a
    // loaded record.
    edtCode->setText(ProposeCode());
    for (TkivLabeledEdit *e : {edtName, edtScode, edtPinYin, edtWB, edtUprice, edtCprice,
                               edtSpeccode, mmoMemo, edtProducearea, edtPackingratio,
                               edtShelflifeno, edtBasecode})
        if (e)
            e->clear();
    // Null lookups are skipped, so a material clears only its base unit.
    for (TkivButtonedEdit *e : {BtnBaseunit, BtnPackingunit})
        if (e)
            e->InitValue(QString(), QString());
    // A class chosen before (or preset by the list) stays; otherwise the first one.
    if (BtnCommoditiesClass->text().trimmed().isEmpty())
        selectFirst(BtnCommoditiesClass);
    lockUnits(false);
}

// Returns false when the row cannot be opened under kModifyScene. Otherwise it fills every field
// from the row, records the old name and code, then sets the stock lock and the privileges.
bool TfGoodsDictDialog::initModify(const QString &sId)
{
    if (!OpenModifyRow(sId, QLatin1String(kModifyScene)))
        return false;
    m_bCopy = false;
    btnCopy->setText(QStringLiteral("复制"));
    btnCopy->setToolTip(QStringLiteral("复制(T)"));
    btnCopy->show();
    TDM *dm = GetDM();
    edtCode->setText(goodsField(dm, "code").trimmed());
    edtName->setText(goodsField(dm, "name"));
    // An empty stored key clears the lookup; otherwise the key and its display name are set
    // together. The lambda returns early for controls that are null for a material.
    const auto select = [](TkivButtonedEdit *e, const QString &value, const QString &text) {
        if (!e)
            return;
        if (value.trimmed().isEmpty())
            e->InitValue(QString(), QString());
        else
            qel::baseforms::SetLookupValue(e, value.trimmed(), text);
    };
    select(BtnCommoditiesClass, goodsField(dm, "commoditiesclassid"),
           goodsField(dm, "commoditiesclassname"));
    select(BtnBaseunit, goodsField(dm, "baseunitcode"), goodsField(dm, "baseunitname"));
    select(BtnPackingunit, goodsField(dm, "packingunitcode"), goodsField(dm, "packingunitname"));
    select(BtnFeeclass, goodsField(dm, "feeclassid"), goodsField(dm, "feeclassname"));
    edtSpeccode->setText(goodsField(dm, "speccode"));
    if (edtPackingratio) {
        Currency ratio;
        const QString stored = goodsField(dm, "packingratio").trimmed();
        // A whole ratio shows as typed ("10", not "10.0000"): the equal-units check reads it.
        edtPackingratio->setText(Currency::tryParse(stored, ratio) ? ratio.toString() : stored);
    }
    if (edtBasecode)
        edtBasecode->setText(goodsField(dm, "basecode"));
    if (edtShelflifeno)
        edtShelflifeno->setText(goodsField(dm, "shelflifeno"));
    edtstockminnum->setText(goodsField(dm, "stockminnum"));
    edtProducearea->setText(goodsField(dm, "producearea"));
    // Both prices go through goodsFourDecimals, so a stored 12.5 shows as it would after leaving
    // the edit.
    edtCprice->setText(goodsFourDecimals(goodsField(dm, "cprice")));
    edtUprice->setText(goodsFourDecimals(goodsField(dm, "uprice")));
    edtScode->setText(goodsField(dm, "scode"));
    edtPinYin->setText(goodsField(dm, "pinyin"));
    edtWB->setText(goodsField(dm, "wb"));
    mmoMemo->setText(goodsField(dm, "memo"));
    m_sOldName = edtName->text();
    m_sOldCode = edtCode->text();

    // The stock check runs only for a consumable. The DrugExist SQL template is filled with this
    // record's id as a quoted parameter, and the units lock only when the query returns a row
    // whose num is above zero. A missing template, an empty SQL text, a failed open or no rows all
    // leave the units editable.
    bool locked = false;
    TqelParam *session = GetQelParam();
    if (!m_bMaterial && session->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("DrugExist"))) {
        session->qelResSql()->AddParam(QStringLiteral("id"), m_sInitValues, qelStrQuoted);
        const QString sql = session->qelResSql()->getsql();
        locked = !sql.isEmpty() && OpenSQL(sql, dm->qry1) && !dm->qry1->IsEmpty() &&
                 goodsMoney(dm->getFieldByName(QStringLiteral("num"))) > Currency();
    }
    lockUnits(locked);
    SetPrivilege();
    return true;
}

void TfGoodsDictDialog::btnCopyClick()
{
    // A copy keeps the loaded record's values; only the code is new.
    m_bCopy = !m_bCopy;
    // Turning copy on only proposes a new code and keeps every other field. Turning it off reloads
    // the record by m_sInitValues, which restores the fields, the button text and the lock.
    SetCopyMode(btnCopy, m_bCopy);
    if (m_bCopy)
        edtCode->setText(ProposeCode());
    else
        initModify(m_sInitValues);
}

// Returns true when it finds errors, and act_SaveExecute stops on true. Null controls in the list
// are a material's absent fields, and every check on them is guarded.
bool TfGoodsDictDialog::CheckFMErr()
{
    qel::baseforms::TEditErrors errors(
        this, {edtCode, BtnCommoditiesClass, edtName, BtnFeeclass, BtnBaseunit, BtnPackingunit,
               edtPackingratio, edtUprice});
    const QString code = edtCode->text().trimmed();
    // Both code checks use the trimmed text, so surrounding spaces do not count toward
    // kCodeMaxLength.
    if (code.size() > kCodeMaxLength)
        errors.Add(edtCode, QStringLiteral("编号超出范围"));
    if (code.isEmpty())
        errors.Add(edtCode, QStringLiteral("编号不可为空"));
    if (BtnCommoditiesClass->QelValue().trimmed().isEmpty() ||
        BtnCommoditiesClass->text().trimmed().isEmpty())
        errors.Add(BtnCommoditiesClass, QStringLiteral("商品种类不可为空"));
    if (edtName->text().trimmed().isEmpty())
        errors.Add(edtName, QStringLiteral("名称不可为空"));
    if (BtnFeeclass && BtnFeeclass->QelValue().trimmed().isEmpty())
        errors.Add(BtnFeeclass, QStringLiteral("费用分类不可为空"));
    const QString base = BtnBaseunit->QelValue().trimmed();
    if (base.isEmpty() || BtnBaseunit->text().trimmed().isEmpty())
        errors.Add(BtnBaseunit, QStringLiteral("基本单位不可为空"));
    if (BtnPackingunit) {
        const QString packing = BtnPackingunit->QelValue().trimmed();
        if (packing.isEmpty() || BtnPackingunit->text().trimmed().isEmpty())
            errors.Add(BtnPackingunit, QStringLiteral("包装单位不可为空"));
        // The ratio checks run in order (empty, longer than kRatioLength, then unparsable or not
        // positive), so each ratio gets at most one message. For example, "0.5" passes here and
        // "0" is refused.
        const QString ratioText = edtPackingratio->text().trimmed();
        Currency ratio;
        if (ratioText.isEmpty())
            errors.Add(edtPackingratio, QStringLiteral("包装数不可为空"));
        else if (ratioText.size() > kRatioLength)
            errors.Add(edtPackingratio, QStringLiteral("包装数超出范围"));
        else if (!Currency::tryParse(ratioText, ratio) || ratio <= Currency())
            // A ratio of 0 would price the packing unit at 0.
            errors.Add(edtPackingratio, QStringLiteral("包装数必须大于0"));
    }
    if (edtUprice->text().trimmed().isEmpty())
        errors.Add(edtUprice, m_bMaterial ? QStringLiteral("价格不可为空")
                                          : QStringLiteral("单价不可为空"));
    else if (!commodity::PriceAboveZero(edtUprice->text()))
        errors.Add(edtUprice, m_bMaterial ? QStringLiteral("价格必须大于0")
                                          : QStringLiteral("单价必须大于0"));
    // When the packing unit equals the base unit, the comparison is on the trimmed text, so "1.0"
    // is refused even though it is numerically 1.
    if (BtnPackingunit && !base.isEmpty() && BtnPackingunit->QelValue().trimmed() == base &&
        edtPackingratio->text().trimmed() != QLatin1String("1"))
        errors.Add(edtPackingratio, QStringLiteral("包装单位与基本单位相同时,包装数必须为1"));
    // The code check runs last and receives ProposeCode as a callback.
    CheckCode(edtCode, errors, [this] { return ProposeCode(); });
    return errors.Finish();
}

bool TfGoodsDictDialog::act_SaveExecute()
{
    // The steps are: lock, validation, name and spec confirmation, record build, price rows,
    // statements, one transaction, then the id. Every early exit returns false without calling
    // SaveDone.
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    if (CheckFMErr()) {
        ShowFormErrors(QString());
        return false;
    }
    const QString name = edtName->text().trimmed();
    const QString spec = edtSpeccode->text().trimmed();
    TAppPara *para = GetAppPara();
    if (!para || !ConfirmNameAndSpec(name, spec))
        return false;

    // Only m_iOpt 2 saves as a modify of m_sInitValues; any other value saves a new record with an
    // empty id.
    const bool adding = m_iOpt != 2;
    commodity::TCommodity c;
    c.itemType = m_bMaterial ? commodity::TItemType::Material : commodity::TItemType::Consumable;
    c.id = adding ? QString() : m_sInitValues;
    c.typedName = edtName->text();
    c.producearea = edtProducearea->text().trimmed();
    const QString base = BtnBaseunit->QelValue().trimmed();
    // A material has no packing unit lookup, so its packing code is the base unit.
    const QString packing = BtnPackingunit ? BtnPackingunit->QelValue().trimmed() : base;
    Currency ratio = Currency::fromInt(1);
    if (edtPackingratio)
        Currency::tryParse(edtPackingratio->text().trimmed(), ratio);
    const Currency uprice = goodsMoney(edtUprice->text());
    const Currency cprice = goodsMoney(edtCprice->text());
    const auto text = [](const TkivLabeledEdit *e) { return e->text().trimmed(); };
    // The columns list holds fields shared by both item types; the stock floor is saved as "0"
    // when left empty.
    c.columns = {{QStringLiteral("code"), text(edtCode)},
                 {QStringLiteral("commoditiesclassid"),
                  BtnCommoditiesClass->QelValue().trimmed()},
                 {QStringLiteral("baseunitcode"), base},
                 {QStringLiteral("speccode"), spec},
                 {QStringLiteral("stockminnum"), goodsZeroWhenEmpty(text(edtstockminnum))},
                 {QStringLiteral("scode"), text(edtScode)},
                 {QStringLiteral("pinyin"), text(edtPinYin)},
                 {QStringLiteral("wb"), text(edtWB)},
                 {QStringLiteral("memo"), text(mmoMemo)}};
    // These columns exist only for a consumable; BtnFeeclass is dereferenced only on this branch.
    if (!m_bMaterial)
        c.columns << QPair{QStringLiteral("feeclassid"), BtnFeeclass->QelValue().trimmed()}
                  << QPair{QStringLiteral("packingratio"), ratio.toString()}
                  << QPair{QStringLiteral("packingunitcode"), packing}
                  << QPair{QStringLiteral("shelflifeno"),
                           goodsZeroWhenEmpty(text(edtShelflifeno))}
                  << QPair{QStringLiteral("basecode"), text(edtBasecode)};
    // Row 1 the base unit (state 0), row 2 the packing unit (state 1); a material's second
    // row is its base unit again at ratio 1.
    const std::optional<QList<commodity::TPriceRow>> rows = commodity::BaseAndPackingRows(
        base, packing, m_bMaterial ? Currency::fromInt(1) : ratio, uprice, cprice);
    // An empty result is reported as an amount out of range on the packing number edit, and
    // nothing is written.
    if (!rows) {
        qel::baseforms::TEditErrors errors(this, {edtPackingratio});
        errors.Add(edtPackingratio, QStringLiteral("金额超出范围"));
        errors.Finish();
        ShowFormErrors(QString());
        return false;
    }
    // A ratio below 1 can round the packing unit's price to 0: it would sell for nothing.
    // The unit price is above 0 here, so the ratio is what to change.
    if ((*rows)[1].uprice <= Currency()) {
        qel::baseforms::TEditErrors errors(this, {edtPackingratio});
        errors.Add(edtPackingratio, QStringLiteral("包装价格（包装数×单价）必须大于0"));
        errors.Finish();
        ShowFormErrors(QString());
        return false;
    }
    c.prices = *rows;
    // The second price row is always the default. For a material, that row is its base unit again.
    c.prices[1].isDefault = true;
    // Every price row gets the same memo as the record.
    for (commodity::TPriceRow &row : c.prices)
        row.memo = text(mmoMemo);

    commodity::TSaveKeys keys;
    // key is written as the record's insertid and drives the read-back below. newId is drawn only
    // on an add.
    keys.key = para->GetKeyID();
    if (adding)
        keys.newId = para->GetKeyID();
    QString why;
    const QStringList statements = commodity::SaveStatements(c, keys, nullptr, &why);
    // An empty statement list means the record was refused; why holds the reason and is shown as a
    // hint.
    if (statements.isEmpty()) {
        ShowHintMessage(why, true, 1500);
        return false;
    }
    TStringList sqls;
    // Only statements starting with the stock-floor delete are dropped; all others are kept in
    // their original order.
    for (const QString &s : statements)
        // The warehouse floors are not this dialog's: a modify replaces only its prices.
        if (!s.startsWith(QStringLiteral("delete T_Bas_Drug_Warehouse_Stockminnum"),
                          Qt::CaseInsensitive))
            sqls.Add(s);
    // All statements go through TransSQL together. When it fails, RecheckAfterFailedWrite runs and
    // the save reports false.
    if (!TransSQL(sqls)) {
        RecheckAfterFailedWrite();
        return false;
    }
    if (adding) {
        TDM *dm = GetDM();
        // The new id is found through the insertid written with keys.key. If this read-back fails,
        // the method returns false without calling SaveDone, even though the write has already
        // gone through.
        if (!dm || !OpenSQL(QStringLiteral("select id from T_Bas_Commodities_Dict where insertid =") +
                                SqlQuoted(QString::number(keys.key)),
                            dm->qry1) ||
            dm->qry1->IsEmpty())
            return false;
        m_sOnlyid = dm->getFieldByName(QStringLiteral("id")).trimmed();
    } else {
        m_sOnlyid = m_sInitValues;
    }
    // Copy mode ends with a successful save, whether the save was an add or a modify.
    m_bCopy = false;
    SaveDone(name, edtName);
    return true;
}

void TfGoodsDictDialog::classAddClick()
{
    TfCommoditiesClass dialog;
    // Opens the class dialog with "3" for a material or "2" for a consumable and with the class
    // menu's add right. It returns quietly when initFm refuses.
    if (!dialog.initFm(1, m_bMaterial ? QStringLiteral("3") : QStringLiteral("2"),
                       rights::kCommodityClassMenu + rights::kAdd))
        return;
    qel::baseforms::ShowModalDialog(&dialog);
    if (!dialog.m_isOK)
        return;
    // Only a confirmed dialog changes the selection, to the new class's id.
    qel::master::SelectAdded(BtnCommoditiesClass, dialog.m_sOnlyid);
}

void TfGoodsDictDialog::unitAddClick(TkivButtonedEdit *target)
{
    TfUnitsManager units;
    if (!units.initFm(1, QString(), rights::kUnitQuickAdd))
        return;
    // Presets the unit type to this dialog's item type (2 for a material, 1 for a consumable),
    // matching the value filter in bindUnitLookup. The new unit is then selected in the lookup
    // that asked for it.
    units.cbbType->setQelValue(m_bMaterial ? QStringLiteral("2") : QStringLiteral("1"));
    qel::baseforms::ShowModalDialog(&units);
    if (!units.m_isOK)
        return;
    qel::master::SelectAdded(target, units.m_sOnlyid);
}

TfConsumable::TfConsumable(QWidget *parent, qint64 tag) : TfGoodsDictDialog(false, parent, tag)
{
    setObjectName(QStringLiteral("fConsumable"));
    setWindowTitle(QStringLiteral("卫材字典"));
    // FormCreate runs after the base constructor has built and wired every control, so it sees the
    // finished layout.
    FormCreate();
    LoadBackground();
}

TfCommoditiesDict::TfCommoditiesDict(QWidget *parent, qint64 tag)
    : TfGoodsDictDialog(true, parent, tag)
{
    setObjectName(QStringLiteral("fCommoditiesDict"));
    setWindowTitle(QStringLiteral("物资字典"));
    FormCreate();
    LoadBackground();
}
