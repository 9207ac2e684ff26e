/*
 * Runs the edit dialog of one cycle plan. The constructor lays out the code, name, initials, unit
 * and frequency fields, seven weekday boxes and twenty-four hour boxes, then wires name edits to
 * the initials and both combos to ApplyUnitRule. initAdd proposes a code, and initModify loads a
 * row and restores its times. CheckFMErr validates the fields before FunSave writes the row as an
 * insert or an update keyed by m_sInitValues. The stored times text comes from tactics_rules,
 * which pairs each box with a slot by its position in weekBoxes or hourBoxes.
 */
#include "modules/inpatient/orders/cycleplan/tactics_dialog.h"

#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "core/session/app_para.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/inpatient/orders/cycleplan/tactics_rules.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "platform/vcl/message_box.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>

using namespace qel::baseforms;
using namespace qel::cycleplan;

namespace
{
// Makes a required combo with its caption on the left; Loaded is called only after the caption,
// flags and geometry are set.
TkivComboEdit *tacticsCombo(QWidget *parent, const char *name, const QString &caption,
                            const QRect &geometry)
{
    auto *c = new TkivComboEdit(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setQelLabelPosition(lpLeft);
    c->setQelCaption(caption);
    c->setQelNeeded(true);
    c->setQelLabelVisible(true);
    c->setGeometry(geometry);
    c->Loaded();
    return c;
}
} // namespace

TfTactics::TfTactics(QWidget *parent, qint64 tag) : TfRecordDialog(parent, tag)
{
    setObjectName(QStringLiteral("fTactics"));
    setWindowTitle(QStringLiteral("周期设置"));
    resize(640, 470);
    auto *lblGroup = new QLabel(QStringLiteral("频次信息："), pnlClient);
    lblGroup->setGeometry(16, 4, 200, 18);
    edtCode = NewEdit("edtCode", QStringLiteral("编　　号："), 5, QRect(90, 28, 170, 22));
    edtCode->setQelNeeded(true);
    edtName = NewEdit("edtName", QStringLiteral("名　　称："), 30, QRect(370, 28, 190, 22));
    edtName->setQelNeeded(true);
    edtwb = NewEdit("edtwb", QStringLiteral("五　　笔："), 30, QRect(90, 62, 170, 22));
    edtPinYin = NewEdit("edtPinYin", QStringLiteral("拼　　音："), 30, QRect(370, 62, 190, 22));
    btecunit = tacticsCombo(pnlClient, "btecunit", QStringLiteral("周期单位："),
                            QRect(90, 96, 170, 22));
    bteFreType = tacticsCombo(pnlClient, "bteFreType", QStringLiteral("频次设置："),
                              QRect(370, 96, 190, 22));

    grpWeek = new QGroupBox(QStringLiteral("按周"), pnlClient);
    grpWeek->setObjectName(QStringLiteral("grpWeek"));
    grpWeek->setGeometry(16, 130, 600, 50);
    // The weekday boxes are appended in order, so weekBoxes[i] is weekday i+1, the same position
    // UnitSlots(Week) gives it. GetExeTime and SetExeTime rely on this: index 2 is weekday 3,
    // stored as "3w".
    for (int d = 1; d <= 7; ++d) {
        auto *b = new QCheckBox(QString::number(d), grpWeek);
        b->setObjectName(QStringLiteral("chk%1w").arg(d));
        b->setGeometry(12 + (d - 1) * 80, 20, 60, 20);
        weekBoxes << b;
    }
    grpDay = new QGroupBox(QStringLiteral("按天"), pnlClient);
    grpDay->setObjectName(QStringLiteral("grpDay"));
    grpDay->setGeometry(16, 186, 600, 110);
    // Hours are laid out eight to a row, in hour order, so hourBoxes[h] is hour h. For hour 13:
    // column 13%8=5 and row 13/8=1 give x=12+5*72=372 and y=20+28=48.
    for (int h = 0; h < 24; ++h) {
        auto *b = new QCheckBox(QString::number(h), grpDay);
        b->setObjectName(QStringLiteral("chkChk%1h").arg(h));
        b->setGeometry(12 + (h % 8) * 72, 20 + (h / 8) * 28, 60, 20);
        hourBoxes << b;
    }
    lblNote = new QLabel(QStringLiteral("备注：\n"
                                        "  周期单位为周，医嘱校对后， 抄送和执行 在下个系统执行时间生效.\n"
                                        "  例如：开始时间8：30，下个系统执行时间为9：00.\n"
                                        "  则该医嘱在9:00会进行抄送和执行."),
                         pnlClient);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setGeometry(16, 302, 600, 70);

    // textEdited fires only on typing, not on setText, so the initials that initModify loads are
    // kept until the user edits the name.
    connect(edtName, &QLineEdit::textEdited, this,
            [this] { FillInitials(edtName, edtPinYin, edtwb); });
    // Both combos re-run the unit rule. Moving from "周" to "天" unchecks and disables the weekday
    // boxes, so their ticks are lost.
    connect(btecunit, &QComboBox::currentIndexChanged, this, [this] { ApplyUnitRule(); });
    connect(bteFreType, &QComboBox::currentIndexChanged, this, [this] { ApplyUnitRule(); });
    act_Save->OnExecute = [this](QObject *) { FunSave(); };
    FormCreate();
    LoadBackground();
}

void TfTactics::initControl()
{
    // The unit combo shows the names that UnitOfName compares with "天" and "周" (code class 59,
    // state 0, nonzero code). The frequency combo lists only frequencies that have a Chinese name.
    btecunit->OpenData(QStringLiteral("select code,name from t_bas_code_detail where code != 0 "
                                      "and classid = 59 and state =0 order by orderno desc"),
                       false);
    bteFreType->OpenData(QStringLiteral("select id,isnull(ChineseName,'') from T_Bas_Frequency "
                                        "where ChineseName is not null "),
                         false);
}

bool TfTactics::initAltBySG(TkivInputGrid *sg, const QString &sValue, int iPrivilegeID)
{
    initControl();
    return TfRecordDialog::initAltBySG(sg, sValue, iPrivilegeID);
}

// The code is cleared before the proposal is asked for, so a failed p_genOnlyCode call leaves it
// empty and CheckFMErr then reports "编号不可为空".
void TfTactics::initAdd()
{
    BeginAdd();
    TDM *dm = GetDM();
    edtCode->clear();
    if (dm && OpenSQL(QStringLiteral("exec p_genOnlyCode t_ihp_advice_tactics,code,'',0"), dm->qry1))
        edtCode->setText(dm->getFieldByName(QStringLiteral("code")));
    for (TkivLabeledEdit *e : {edtName, edtPinYin, edtwb})
        e->clear();
    ApplyUnitRule();
}

// ApplyUnitRule must run before SetExeTime, because SetExeTime picks its box group from the unit
// the combo now shows. The old code is remembered so that CheckFMErr does not count the plan's own
// code as a duplicate.
bool TfTactics::initModify(const QString &sId)
{
    if (!OpenModifyRow(sId, QStringLiteral("fTacticsModify")))
        return false;
    TDM *dm = GetDM();
    const auto field = [dm](const char *name) {
        return dm->getFieldByName(QString::fromLatin1(name));
    };
    const QString exeTime = field("exetime");
    edtCode->setText(field("code"));
    edtName->setText(field("name"));
    btecunit->setQelValue(field("unit").trimmed());
    bteFreType->setQelValue(field("freid").trimmed());
    edtPinYin->setText(field("pinyin"));
    edtwb->setText(field("wb"));
    ApplyUnitRule();
    SetExeTime(exeTime);
    m_sOldName = edtName->text();
    m_sOldCode = edtCode->text();
    return true;
}

// For a unit other than "天" or "周", both groups stay as they were. Otherwise only the unit's group
// is enabled, and the other group's boxes are unchecked and disabled.
void TfTactics::ApplyUnitRule()
{
    const TacticsUnit unit = UnitOfName(btecunit->currentText());
    if (unit == TacticsUnit::Other)
        return;
    const bool week = unit == TacticsUnit::Week;
    grpWeek->setEnabled(week);
    grpDay->setEnabled(!week);
    for (QCheckBox *b : week ? hourBoxes : weekBoxes) {
        b->setChecked(false);
        b->setEnabled(false);
    }
    for (QCheckBox *b : week ? weekBoxes : hourBoxes)
        b->setEnabled(true);
}

// Box i is paired with slot i of the unit. Example: under "周", with weekday boxes 1 and 5 checked,
// checked is [1,5] and the text is "1w,5w". Under any other unit there are no slots, so the text
// is empty whatever is ticked.
QString TfTactics::GetExeTime() const
{
    const TacticsUnit unit = UnitOfName(btecunit->currentText());
    const QList<QCheckBox *> &boxes = unit == TacticsUnit::Week ? weekBoxes : hourBoxes;
    const QList<int> cells = UnitSlots(unit);
    QList<int> checked;
    for (int i = 0; i < cells.size() && i < boxes.size(); ++i)
        if (boxes[i]->isChecked())
            checked << cells[i];
    return ExeTimeText(unit, checked);
}

// Under "天", the text "08h,20h" checks boxes 8 and 20 and unchecks the other 22. Under any other
// unit no box changes.
void TfTactics::SetExeTime(const QString &text)
{
    const TacticsUnit unit = UnitOfName(btecunit->currentText());
    const QList<QCheckBox *> &boxes = unit == TacticsUnit::Week ? weekBoxes : hourBoxes;
    const QList<int> cells = UnitSlots(unit);
    const QList<int> named = ExeTimeSlots(unit, text);
    // Every box of the unit follows the text: a plan loaded after another of the same unit
    // keeps none of the other's times.
    for (int i = 0; i < cells.size() && i < boxes.size(); ++i)
        boxes[i]->setChecked(named.contains(cells[i]));
}

// All errors are collected first and reported together by Finish. On an add, m_sOldCode is empty,
// so any non-empty code is checked for duplicates.
bool TfTactics::CheckFMErr()
{
    TEditErrors errors(this, {edtCode, edtName, bteFreType, btecunit});
    const QString code = edtCode->text().trimmed();
    if (code.size() > 5)
        errors.Add(edtCode, QStringLiteral("编号超出范围"));
    if (code.isEmpty())
        errors.Add(edtCode, QStringLiteral("编号不可为空"));
    if (edtName->text().trimmed().isEmpty())
        errors.Add(edtName, QStringLiteral("名称不可为空"));
    if (bteFreType->QelValue().trimmed().isEmpty())
        errors.Add(bteFreType, QStringLiteral("频次不可为空"));
    if (btecunit->QelValue().trimmed().isEmpty())
        errors.Add(btecunit, QStringLiteral("周期单位不可为空"));
    // A count that cannot be read counts as taken.
    if (!code.isEmpty() && code != m_sOldCode &&
        CountOf(this, QStringLiteral("select count(*) count from t_ihp_advice_tactics where code = ") +
                          SqlQuoted(code)) != 0)
        errors.Add(edtCode, QStringLiteral("编号已存在"));
    return errors.Finish();
}

// The event lock keeps a second save from starting while one runs. m_iOpt 2 is a modify; any other
// value saves as an add.
bool TfTactics::FunSave()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    const QString name = edtName->text().trimmed();
    if (!CheckBeforeSave(QLatin1String(kTable), name))
        return false;
    const bool adding = m_iOpt != 2;
    TAppPara *para = GetAppPara();
    if (!adding) {
        const qint64 used = CountOf(
            this, QStringLiteral("select count(*) count from t_ihp_advice_detail where tacticsid = ") +
                      m_sInitValues);
        // A usage count that could not be read stops the save instead of skipping the question.
        if (used < 0)
            return false;
        if (used > 0 && (!para || para->qelMessageBox(QStringLiteral("此周期已被调用，是否继续？"),
                                                      MB_YESNO | MB_ICONQUESTION) != IDYES))
            return false;
    }
    if (adding) {
        if (!para)
            return false;
        // An add takes a fresh key on each attempt, before the statement is built, and inserts it
        // as the id column.
        m_sInitValues = QString::number(para->GetKeyID());
    }
    TResSql *res = GetQelParam()->qelResSql();
    // The " id = " condition is used by the update; the insert carries the id as a parameter.
    res->setTable(QLatin1String(kTable), QStringLiteral(" id = ") + m_sInitValues, true);
    if (adding)
        res->AddParam(QStringLiteral("id"), m_sInitValues, qelStrQuoted);
    res->AddParam(QStringLiteral("code"), edtCode->text().trimmed(), qelStrQuoted);
    res->AddParam(QStringLiteral("name"), name, qelStrQuoted);
    res->AddParam(QStringLiteral("unit"), btecunit->QelValue().trimmed(), qelStrQuoted);
    res->AddParam(QStringLiteral("freid"), bteFreType->QelValue().trimmed(), qelStrQuoted);
    res->AddParam(QStringLiteral("exetime"), GetExeTime(), qelStrQuoted);
    res->AddParam(QStringLiteral("pinyin"), edtPinYin->text().trimmed(), qelStrQuoted);
    res->AddParam(QStringLiteral("wb"), edtwb->text().trimmed(), qelStrQuoted);
    // The unique index on code refuses a code another workstation saved meanwhile.
    const QString sql = adding ? res->getInsert(false) : res->getUpdate(false);
    if (sql.isEmpty() || !ExecSQL(sql)) {
        // After a failed insert the id is dropped, so the dialog holds no id for a row that was
        // never written.
        if (adding)
            m_sInitValues.clear();
        return false;
    }
    // Only an add records the new id in m_sOnlyid; a modify keeps the id it was opened with.
    if (adding)
        m_sOnlyid = m_sInitValues;
    SaveDone(name, edtName);
    return true;
}
