/*
 * Builds and saves the bed form: ward, bed number, room, grade, type and sort number, with a "+"
 * button that adds a grade. initFm loads the three lookup lists through prepare. It then either
 * clears the fields for a new bed in the ward given as value (option 1) or reads an existing bed
 * through the BedView SQL (option 2). act_SaveExecute checks the fields, refuses a number that is
 * already live in the ward, and runs the guard plus an insert or an update through TransSQL.
 * m_sOldNO and m_sDeptId carry the values read by initModify into the save.
 */
#include "modules/inpatient/registration/bed.h"

#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "core/session/app_para.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/inpatient/privilege_ids.h"
#include "modules/inpatient/registration/bed_level.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/string_list.h"

#include <QCheckBox>
#include <QShowEvent>
#include <QToolButton>

namespace ids = qel::inpatient::ids;

using namespace qel::inpatient;

namespace
{
// Both helpers make a left-labelled 180 by 22 editor at the given position; the constructor calls
// Loaded on each one afterwards.
TkivLabeledEdit *bedEdit(QWidget *parent, const char *name, const QString &caption, int x, int y)
{
    auto *e = new TkivLabeledEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setLabelPosition(lpLeft);
    e->setQelCaption(caption);
    e->setGeometry(x, y, 180, 22);
    return e;
}

TkivComboEdit *bedCombo(QWidget *parent, const char *name, const QString &caption, int x, int y)
{
    auto *c = new TkivComboEdit(parent);
    c->setObjectName(QLatin1String(name));
    c->setQelLabelPosition(lpLeft);
    c->setQelCaption(caption);
    c->setQelLabelVisible(true);
    c->setGeometry(x, y, 180, 22);
    return c;
}

// Used both as the right that gates btnAddRank and as the privilege id the grade dialog is opened
// with.
constexpr qint64 kAddRankPrivilege = ids::kBedGradeAdd;

// An integer bed number is its own sort number.
QString sortNumberFor(const QString &bedno)
{
    bool ok = false;
    // Surrounding spaces are ignored and leading zeros drop out: " 012 " gives "12", while "12A"
    // gives an empty sort number.
    const qint64 n = bedno.trimmed().toLongLong(&ok);
    return ok ? QString::number(n) : QString();
}
} // namespace

TfBed::TfBed(QWidget *parent, qint64 tag) : TfIhpBase(parent, tag)
{
    setObjectName(QStringLiteral("fBed"));
    setWindowTitle(QStringLiteral("床位设置"));
    btnWard = bedCombo(pnlClient, "btnWard", QStringLiteral("病区："), 86, 16);
    edtBedNo = bedEdit(pnlClient, "edtBedNo", QStringLiteral("床位号："), 376, 16);
    edtBedNo->setQelNeeded(true);
    edtBedNo->setMaxLength(15);
    edtRoomNo = bedEdit(pnlClient, "edtRoomNo", QStringLiteral("房间号："), 86, 52);
    edtRoomNo->setMaxLength(15);
    cbbBedRank = bedCombo(pnlClient, "cbbBedRank", QStringLiteral("床位等级："), 376, 52);
    btnAddRank = new QToolButton(pnlClient);
    btnAddRank->setObjectName(QStringLiteral("btnAddRank"));
    btnAddRank->setText(QStringLiteral("+"));
    btnAddRank->setGeometry(558, 52, 22, 22);
    SetComponentTag(btnAddRank, kAddRankPrivilege);
    connect(btnAddRank, &QToolButton::clicked, this, [this] { AddRank(); });
    cbbBedType = bedCombo(pnlClient, "cbbBedType", QStringLiteral("床位类型："), 86, 88);
    edtOrderNo = bedEdit(pnlClient, "edtOrderNo", QStringLiteral("排序号："), 376, 88);
    chkSeries->setVisible(true);
    // Each entry is either a labelled edit or a combo, and Loaded is called through the matching
    // type; the static_cast takes every non-edit entry as a TkivComboEdit.
    for (QWidget *w : std::initializer_list<QWidget *>{btnWard, edtBedNo, edtRoomNo, cbbBedRank,
                                                       cbbBedType, edtOrderNo})
        if (auto *e = dynamic_cast<TkivLabeledEdit *>(w))
            e->Loaded();
        else
            static_cast<TkivComboEdit *>(w)->Loaded();
    // Only typing rewrites the sort number. The text that initModify sets does not emit
    // textEdited, so the stored sort number stays.
    connect(edtBedNo, &QLineEdit::textEdited, this,
            [this](const QString &text) { edtOrderNo->setText(sortNumberFor(text)); });
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    ac_Reload->OnExecute = [this](QObject *) { ReloadBoundRow(); };
    FormCreate();
}

bool TfBed::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    m_sValue = sValue;
    m_isCard = false;
    // Options other than 1 and 2 succeed without loading any list.
    if (iOpt != 1 && iOpt != 2)
        return true;
    if (!prepare())
        return false;
    if (iOpt == 2)
        return initModify();
    initAdd();
    return true;
}

bool TfBed::prepare()
{
    // All three lists must open, or initFm fails. Grade and type then take their default entries,
    // which initModify overwrites with the bed's own values.
    if (!btnWard->OpenData(QStringLiteral("select id,name from t_Ihp_ward where state =0"),
                           false) ||
        !openRanks() ||
        !cbbBedType->OpenData(
            QStringLiteral(
                "select code,name from t_bas_code_detail where classid = 78 and state =0"),
            false))
        return false;
    cbbBedRank->SetDefaultValue();
    cbbBedType->SetDefaultValue();
    return true;
}

bool TfBed::openRanks()
{
    // Shared by prepare and by AddRank, which refills the list after a new grade is saved.
    return cbbBedRank->OpenData(
        QStringLiteral("select Id,bedrandname name from T_Ihp_Bed_Rank where state =0"), false);
}

void TfBed::AddRank()
{
    TfBedLevel grade;
    if (!grade.initFm(1, QString(), int(kAddRankPrivilege)))
        return;
    ShowModalDialog(&grade);
    // A cancelled dialog or a failed refill leaves the current grade as it was.
    if (!grade.m_isOK || !openRanks())
        return;
    // The saved grade, or none when nothing was saved.
    cbbBedRank->setQelValue(grade.m_sOnlyid);
}

void TfBed::initAdd()
{
    SetCaptionMark(QStringLiteral("【增加】"));
    // The save's duplicate test lets a number through only when it equals m_sOldNO. Clearing it
    // means an add never passes that test, and clearing m_sDeptId makes the insert write a null
    // deptid.
    m_sOldNO.clear();
    m_sDeptId.clear();
    edtBedNo->clear();
    edtRoomNo->clear();
    edtOrderNo->clear();
    // A ward id passed as value preselects the ward; any other value leaves it empty.
    const std::optional<qint64> ward = RowId(m_sValue);
    btnWard->setQelValue(ward ? QString::number(*ward) : QString());
}

bool TfBed::initModify()
{
    SetCaptionMark(QStringLiteral("【修改】"));
    const std::optional<qint64> id = RowId(m_sValue);
    TqelParam *session = GetQelParam();
    TDM *dm = GetDM();
    // Fails on a value that is not an id, without a data module, or when the BedView SQL cannot be
    // selected.
    if (!id || !dm || !session->setSqlAppCode(QStringLiteral("bed"), QStringLiteral("BedView")))
        return false;
    // m_sValue becomes the plain number that the guard and the update's where clause use.
    m_sValue = QString::number(*id);
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("id"), m_sValue, qelStrQuoted);
    const QString sql = res->getsql();
    // Empty SQL, a failed query or an empty result all fail the init.
    if (sql.isEmpty() || !OpenSQL(sql, dm->qry1) || dm->qry1->IsEmpty())
        return false;
    btnWard->setQelValue(dm->getFieldByName(QStringLiteral("wardid")).trimmed());
    m_sOldNO = dm->getFieldByName(QStringLiteral("bedno")).trimmed();
    edtBedNo->setText(m_sOldNO);
    edtRoomNo->setText(dm->getFieldByName(QStringLiteral("roomno")).trimmed());
    m_sDeptId = dm->getFieldByName(QStringLiteral("deptid")).trimmed();
    cbbBedType->setQelValue(dm->getFieldByName(QStringLiteral("type")).trimmed());
    cbbBedRank->setQelValue(dm->getFieldByName(QStringLiteral("bedrankid")).trimmed());
    edtOrderNo->setText(dm->getFieldByName(QStringLiteral("OrderNo")).trimmed());
    return true;
}

void TfBed::showEvent(QShowEvent *e)
{
    TfIhpBase::showEvent(e);
    if (m_isCard)
        chkSeries->setChecked(false); // whatever the kept setting says
    // Focus moves to the bed number only when a ward is already chosen.
    if (!btnWard->QelValue().isEmpty())
        SetControlFocus(edtBedNo);
}

bool TfBed::CheckFMErr()
{
    // Every empty field is marked, but focus goes to the first of them in the order ward, bed
    // number, grade.
    QWidget *first = nullptr;
    if (btnWard->QelValue().isEmpty()) {
        btnWard->SetError(true, QStringLiteral("病区不可为空"));
        first = btnWard;
    }
    if (edtBedNo->text().trimmed().isEmpty()) {
        edtBedNo->SetError(true, QStringLiteral("床位号不可为空"));
        first = first ? first : edtBedNo;
    }
    // A grade whose value has no shown text also counts as missing.
    if (cbbBedRank->QelValue().isEmpty() || cbbBedRank->currentText().isEmpty()) {
        cbbBedRank->SetError(true, QStringLiteral("床位等级不能为空"));
        first = first ? first : cbbBedRank;
    }
    if (!first)
        return true;
    ShowFormErrors(QString());
    SetControlFocus(first);
    return false;
}

bool TfBed::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped() || !CheckFMErr())
        return false;
    TDM *dm = GetDM();
    const std::optional<qint64> ward = RowId(btnWard->QelValue());
    const std::optional<qint64> rank = RowId(cbbBedRank->QelValue());
    // Ward and grade must read as numeric ids; otherwise the save returns false without a message.
    if (!dm || !ward || !rank)
        return false;
    const QString wardText = QString::number(*ward);
    m_sNewNO = edtBedNo->text().trimmed();
    const QString taken = QStringLiteral("该病区已经存在床位【") + m_sNewNO + QStringLiteral("】");
    // A failed count stops: nothing is known about the ward's numbers.
    if (!OpenSQL(QStringLiteral("select count(*) count from t_Ihp_bed where wardid=") + wardText +
                     QStringLiteral(" and bedno=") + SqlQuoted(m_sNewNO) +
                     QStringLiteral(" and state <> 3"),
                 dm->qry1))
        return false;
    // An edit that keeps its own number passes even though the count includes the bed itself. With
    // old 12 and new 12 and a count of 1, the save goes on; with new 13 and a live 13 in the ward,
    // it is refused.
    if (dm->getFieldByName(QStringLiteral("count")).toLongLong() > 0 && m_sNewNO != m_sOldNO) {
        ShowHintMessage(taken, true, 1500);
        return false;
    }
    const bool adding = m_iOpt == 1;
    // An empty sort number becomes 0, and text that is not an integer is also forced to "0" below.
    QString order = edtOrderNo->text().trimmed();
    bool orderOk = false;
    order = QString::number(order.isEmpty() ? 0 : order.toLongLong(&orderOk));
    if (!edtOrderNo->text().trimmed().isEmpty() && !orderOk)
        order = QStringLiteral("0");
    // deptid is written only by the insert, as null when no department was read; the update leaves
    // the stored deptid.
    const std::optional<qint64> dept = RowId(m_sDeptId);
    const QString deptText = dept ? QString::number(*dept) : QStringLiteral("null");
    // The guard gets bed id 0 for a new bed and the edited bed's id otherwise.
    const QString bedId = adding ? QStringLiteral("0") : m_sValue;
    m_sqlList->Clear();
    m_sqlList->Add(QStringLiteral("exec p_Ihp_BedNoGuard ") + wardText + QStringLiteral(", ") +
                   SqlQuoted(m_sNewNO) + QStringLiteral(", ") + bedId);
    if (adding)
        m_sqlList->Add(QStringLiteral("insert into t_Ihp_bed(wardid, bedno, roomno, deptid, type, "
                                      "orderno, bedrankid, state) values (") +
                       wardText + QLatin1Char(',') + SqlQuoted(m_sNewNO) + QLatin1Char(',') +
                       SqlQuoted(edtRoomNo->text().trimmed()) + QLatin1Char(',') + deptText +
                       QLatin1Char(',') + SqlQuoted(cbbBedType->QelValue()) + QLatin1Char(',') +
                       order + QLatin1Char(',') + QString::number(*rank) +
                       QStringLiteral(", '0')"));
    else
        m_sqlList->Add(QStringLiteral("update t_Ihp_bed set wardid=") + wardText +
                       QStringLiteral(", bedno=") + SqlQuoted(m_sNewNO) +
                       QStringLiteral(", roomno=") + SqlQuoted(edtRoomNo->text().trimmed()) +
                       QStringLiteral(", type=") + SqlQuoted(cbbBedType->QelValue()) +
                       QStringLiteral(", orderno=") + order + QStringLiteral(", bedrankid=") +
                       QString::number(*rank) + QStringLiteral(" where id=") + m_sValue +
                       QStringLiteral(" and state = 0"));
    // On a failed transaction nothing is logged and the form stays as it is.
    if (!TransSQL(*m_sqlList))
        return false;
    m_isOK = true;
    if (adding) {
        SetLogByDB(QStringLiteral("增加 床位：") + m_sNewNO, wardText);
        ShowHintMessage(QStringLiteral("增加成功"), false, 1500);
    } else {
        SetLogByDB(QStringLiteral("床位：") + m_sOldNO + QStringLiteral("修改为") + m_sNewNO,
                   m_sValue);
        ShowHintMessage(QStringLiteral("修改成功"), false, 1500);
    }
    // m_sOnlyid holds the edited bed's id after an edit and is empty after an add.
    m_sOnlyid = adding ? QString() : m_sValue;
    // When ContinueAfterSave declines, the save ends here. Otherwise an add clears the fields for
    // the next bed, and focus returns to the bed number in both cases.
    if (!ContinueAfterSave())
        return true;
    if (adding)
        initAdd();
    SetControlFocus(edtBedNo);
    return true;
}
