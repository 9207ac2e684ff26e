/*
 * A dialog that adds or modifies one frequency row. The constructor lays out the edits and wires
 * three behaviours: name changes refill the initials, a unit change sets the conversion hours, and
 * leaving a numeric field runs InRange on it. initControl fills the type and unit combos from the
 * code table. initAdd or initModify then fills the fields. On save, FunSave runs CheckBeforeSave
 * and the base's SaveRow; CheckFMErr holds the field checks. The conversion length is read-only,
 * so it is set only by unitChanged or by loading a stored row.
 */
#include "modules/master/dictionaries/frequency_dialog.h"

#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/shared/baseforms/dialog_fields.h"

#include <QLabel>

#include <cmath>

using qel::baseforms::CountOf;
using qel::baseforms::FillInitials;

TfFrequency::TfFrequency(QWidget *parent, qint64 tag) : TfDictDialog(parent, tag)
{
    setObjectName(QStringLiteral("fFrequency"));
    setWindowTitle(QStringLiteral("频次管理"));
    resize(600, 330);
    m_bKeyFromHost = true;
    lblGroup = new QLabel(QStringLiteral("频次信息："), pnlClient);
    lblGroup->setObjectName(QStringLiteral("lblGroup"));
    lblGroup->setGeometry(16, 4, 200, 18);
    // The code keeps what is typed or proposed: a longer code is refused by the check.
    edtCode = NewEdit("edtCode", QStringLiteral("编　　号："), 0, QRect(90, 28, 170, 22));
    edtCode->setQelNeeded(true);
    edtName = NewEdit("edtName", QStringLiteral("名　　称："), 30, QRect(370, 28, 190, 22));
    edtName->setQelNeeded(true);
    edtChineseName =
        NewEdit("edtChineseName", QStringLiteral("中文注释："), 30, QRect(90, 62, 170, 22));
    btetype = new TkivComboEdit(pnlClient);
    btetype->setObjectName(QStringLiteral("btetype"));
    btetype->setQelLabelPosition(lpLeft);
    btetype->setQelCaption(QStringLiteral("频次类型："));
    btetype->setQelNeeded(true);
    btetype->setQelLabelVisible(true);
    btetype->setGeometry(370, 62, 190, 22);
    btetype->Loaded();
    edtclength = NewEdit("edtclength", QStringLiteral("周期长度："), 10, QRect(90, 96, 170, 22));
    edtclength->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edtclength->setQelNeeded(true);
    btecunit = new TkivComboEdit(pnlClient);
    btecunit->setObjectName(QStringLiteral("btecunit"));
    btecunit->setQelLabelPosition(lpLeft);
    btecunit->setQelCaption(QStringLiteral("周期单位："));
    btecunit->setQelNeeded(true);
    btecunit->setQelLabelVisible(true);
    btecunit->setGeometry(370, 96, 190, 22);
    btecunit->Loaded();
    edtctimes = NewEdit("edtctimes", QStringLiteral("执行次数："), 10, QRect(90, 130, 170, 22));
    edtctimes->setQelNeeded(true);
    edtconversionclength =
        NewEdit("edtconversionclength", QStringLiteral("换算长度："), 10, QRect(370, 130, 190, 22));
    // Because it cannot be typed into, the hours change only through unitChanged or initModify.
    edtconversionclength->setReadOnly(true);
    edtconversionclength->setQelNeeded(true);
    edtscode = NewEdit("edtscode", QStringLiteral("简　　码："), 1, QRect(90, 164, 170, 22));
    edtorderno = NewEdit("edtorderno", QStringLiteral("排 序 号："), 5, QRect(370, 164, 190, 22));
    edtPinYin = NewEdit("edtPinYin", QStringLiteral("拼　　音："), 30, QRect(90, 198, 170, 22));
    edtwb = NewEdit("edtwb", QStringLiteral("五　　笔："), 30, QRect(370, 198, 190, 22));

    // Both edits recompute pinyin and wubi from edtName's text alone; the Chinese note's own text
    // is not passed.
    connect(edtName, &QLineEdit::textChanged, this,
            [this] { FillInitials(edtName, edtPinYin, edtwb); });
    connect(edtChineseName, &QLineEdit::textChanged, this,
            [this] { FillInitials(edtName, edtPinYin, edtwb); });
    // A unit that HoursOfUnit does not know leaves the hours as they were, rather than clearing
    // them.
    connect(btecunit, &QComboBox::currentIndexChanged, this, [this] { unitChanged(); });
    // Each connection uses the edit itself as context, so it ends with the edit. The cycle length
    // may be fractional, while the times and hours must be whole: "2.5" stays in edtclength but
    // becomes "0" in edtctimes, and "1500" becomes "0" in any of the three.
    const auto keepInRange = [](TkivLabeledEdit *edit, bool asInteger) {
        connect(edit, &QLineEdit::editingFinished, edit,
                [edit, asInteger] { edit->setText(InRange(edit->text(), asInteger)); });
    };
    keepInRange(edtclength, false);
    keepInRange(edtctimes, true);
    keepInRange(edtconversionclength, true);
    act_Save->OnExecute = [this](QObject *) { FunSave(); };
    FormCreate();
    LoadBackground();
}

QString TfFrequency::HoursOfUnit(const QString &unitName)
{
    // Matching is on the displayed unit name, trimmed, not on its code.
    const QString unit = unitName.trimmed();
    if (unit == QStringLiteral("小时"))
        return QStringLiteral("1");
    if (unit == QStringLiteral("天"))
        return QStringLiteral("24");
    if (unit == QStringLiteral("周"))
        return QStringLiteral("168");
    return QString();
}

QString TfFrequency::InRange(const QString &text, bool asInteger)
{
    const QString t = text.trimmed();
    // Empty text is handed back untouched, so the needed-field check reports it instead of it
    // turning into "0".
    if (t.isEmpty())
        return text;
    bool ok = false;
    // Examples: "24.0000" parses to 24, which equals its floor, so it is kept; "1000" is kept
    // because only values above the maximum fail; "abc" fails to parse and gives "0".
    const double value = t.toDouble(&ok);
    // A stored whole number may come back with decimals ("24.0000").
    if (!ok || value > kRangeMax || (asInteger && value != std::floor(value)))
        return QStringLiteral("0");
    return text;
}

namespace
{
// A stored number as typed: "24.0000" reads "24", "1.5000" reads "1.5"; other text stays.
QString plainNumber(const QString &stored)
{
    bool ok = false;
    const double value = stored.trimmed().toDouble(&ok);
    return ok ? QString::number(value, 'g', 15) : stored;
}
} // namespace

void TfFrequency::unitChanged()
{
    // The current text (the unit's name) is looked up, not its code.
    const QString hours = HoursOfUnit(btecunit->currentText());
    if (!hours.isEmpty())
        edtconversionclength->setText(hours);
}

void TfFrequency::initControl()
{
    // Both lists come from the same code-detail table, filtered to rows with state 0 and ordered
    // by orderno descending.
    btecunit->OpenData(QStringLiteral("select code,name from t_bas_code_detail where classid = 59 "
                                      "and state =0 order by orderno desc"),
                       false);
    btetype->OpenData(QStringLiteral("select code,name from t_bas_code_detail where classid = 60 "
                                     "and state =0 order by orderno desc"),
                      false);
}

void TfFrequency::initAdd()
{
    BeginAdd();
    // The proposed code is shown as is. The conversion length is not in the clear list:
    // unitChanged sets it when the current unit is known, and otherwise it keeps its text.
    edtCode->setText(ProposeCode());
    for (TkivLabeledEdit *e :
         {edtName, edtclength, edtctimes, edtorderno, edtscode, edtPinYin, edtwb, edtChineseName})
        e->clear();
    unitChanged();
}

bool TfFrequency::initModify(const QString &sId)
{
    // If the base cannot open the row, nothing is filled and the modify is abandoned.
    if (!OpenModifyRow(sId, QStringLiteral("fFrequencyModify")))
        return false;
    TDM *dm = GetDM();
    const auto field = [dm](const char *name) {
        return dm->getFieldByName(QString::fromLatin1(name));
    };
    edtCode->setText(field("code"));
    edtName->setText(field("name"));
    edtChineseName->setText(field("ChineseName"));
    // Both combos are positioned by their trimmed stored code.
    btetype->setQelValue(field("type").trimmed());
    // The cycle length is run through plainNumber so stored decimals are trimmed, while the times
    // are shown exactly as stored.
    edtclength->setText(plainNumber(field("clength")));
    btecunit->setQelValue(field("cunit").trimmed());
    edtctimes->setText(field("ctimes"));
    // The stored hours stand, whatever the unit's rule says.
    edtconversionclength->setText(plainNumber(field("conversionclength")));
    edtscode->setText(field("scode"));
    edtorderno->setText(field("orderno"));
    edtPinYin->setText(field("pinyin"));
    edtwb->setText(field("wb"));
    m_sOldName = edtName->text();
    m_sOldCode = edtCode->text();
    return true;
}

bool TfFrequency::CheckFMErr()
{
    // The errors collect against the seven required fields; Finish's answer is what this check
    // returns.
    qel::baseforms::TEditErrors errors(this, {edtCode, edtName, btetype, edtclength, btecunit,
                                             edtctimes, edtconversionclength});
    const QString code = edtCode->text().trimmed();
    // The length test comes before the empty test and the two cannot both fire. A six-character
    // code reports "编号超出范围"; an empty one reports "编号不可为空".
    if (code.size() > kCodeMaxLength)
        errors.Add(edtCode, QStringLiteral("编号超出范围"));
    if (code.isEmpty())
        errors.Add(edtCode, QStringLiteral("编号不可为空"));
    if (edtName->text().trimmed().isEmpty())
        errors.Add(edtName, QStringLiteral("名称不可为空"));
    if (btetype->QelValue().trimmed().isEmpty())
        errors.Add(btetype, QStringLiteral("频次不可为空"));
    if (edtclength->text().trimmed().isEmpty())
        errors.Add(edtclength, QStringLiteral("周期长度不可为空"));
    if (btecunit->QelValue().trimmed().isEmpty())
        errors.Add(btecunit, QStringLiteral("周期单位不可为空"));
    if (edtctimes->text().trimmed().isEmpty())
        errors.Add(edtctimes, QStringLiteral("执行次数不可为空"));
    if (edtconversionclength->text().trimmed().isEmpty())
        errors.Add(edtconversionclength, QStringLiteral("换算长度不可为空"));
    // The base's code check adds to the same collection, after the dialog's own checks.
    CheckCode(edtCode, errors);
    return errors.Finish();
}

bool TfFrequency::FunSave()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    const QString name = edtName->text().trimmed();
    // The trimmed name is checked against this dialog's table before anything is written.
    if (!CheckBeforeSave(TableName(), name))
        return false;
    const auto text = [](const TkivLabeledEdit *e) { return e->text().trimmed(); };
    // Every text is saved trimmed, and the two combos save their codes (QelValue) rather than
    // their captions.
    if (!SaveRow({{QStringLiteral("code"), text(edtCode)},
                  {QStringLiteral("name"), name},
                  {QStringLiteral("ChineseName"), text(edtChineseName)},
                  {QStringLiteral("type"), btetype->QelValue().trimmed()},
                  {QStringLiteral("clength"), text(edtclength)},
                  {QStringLiteral("cunit"), btecunit->QelValue().trimmed()},
                  {QStringLiteral("ctimes"), text(edtctimes)},
                  {QStringLiteral("conversionclength"), text(edtconversionclength)},
                  {QStringLiteral("scode"), text(edtscode)},
                  {QStringLiteral("orderno"), text(edtorderno)},
                  {QStringLiteral("pinyin"), text(edtPinYin)},
                  {QStringLiteral("wb"), text(edtwb)}}))
        return false;
    SaveDone(name, edtName);
    return true;
}
