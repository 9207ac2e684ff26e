/*
 * Builds the warehouse list window. The constructor adds the kind combo to the filter row and
 * wires the add, modify, disable and initials actions. showEvent fills the kinds once, before the
 * base class's first query, and SetCondition then passes the chosen kind as ItemType on every
 * query. Add and modify hand the same kind to the dialog they open. Disable counts stock above
 * zero for the selected row and asks for confirmation, then sets state 1 through a guarded update
 * whose own condition repeats the stock test; the change is logged only when that update succeeds.
 */
#include "modules/master/dictionaries/warehouse_view.h"

#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/dictionaries/warehouse_dialog.h"
#include "modules/shared/guards/guarded_write.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QToolBar>

TfDrugWhView::TfDrugWhView(QWidget *parent) : TfFilterBase(parent, kMenuID)
{
    qel::master::SetUpListNames(this, kMenuID,
                                {"fDrugWhView", "仓库管理", QLatin1String(kTable), "fDrugWhView",
                                 "fDrugWhViewPrint", "编号、名称、拼音、五笔"});

    auto *row = static_cast<QHBoxLayout *>(kivPanel1->layout());
    const QString caption = QStringLiteral("仓库类型：");
    cbeType = new TkivComboEdit(kivPanel1);
    cbeType->setObjectName(QStringLiteral("cbeType"));
    cbeType->setQelLabelPosition(lpLeft);
    cbeType->setQelCaption(caption);
    cbeType->setQelLabelVisible(true);
    cbeType->setFixedWidth(120);
    // Room for the left-hand caption is reserved as its text width plus 16 pixels. Both the
    // spacing and the combo go in before the row's last item, so that item stays last.
    row->insertSpacing(row->count() - 1, fontMetrics().horizontalAdvance(caption) + 16);
    row->insertWidget(row->count() - 1, cbeType);
    cbeType->Loaded();
    // Choosing a kind goes through the base's delayed search request rather than querying at once.
    connect(cbeType, &QComboBox::activated, this, [this] { bteSearchQelDelayChange(); });

    ac_PinYin = new TQelAction(QStringLiteral("ac_PinYin"), QStringLiteral("拼音/五笔维护"),
                               QKeySequence(), this);
    qel::master::SetUpListBar(this, kMenuID, {ac_PinYin});

    act_Add->OnExecute = [this](QObject *s) { act_AddExecute(s); };
    act_Modify->OnExecute = [this](QObject *s) { act_ModifyExecute(s); };
    act_Disable->OnExecute = [this](QObject *s) { act_WhDisableExecute(s); };
    ac_PinYin->OnExecute = [this](QObject *s) { ac_PinYinExecute(s); };
    FormCreate();
}

void TfDrugWhView::showEvent(QShowEvent *e)
{
    // The kinds are filled before the base's first query reads the chosen one.
    if (!m_typesFilled && !e->spontaneous()) {
        // The flag is set before the fill, so later shows never reload the kinds or reset the
        // chosen one.
        m_typesFilled = true;
        cbeType->OpenData(QStringLiteral("select code,name from V_bas_code_detail where "
                                         "classid=98 and state =0  order by orderno"),
                          false);
        // With no kinds loaded the combo has no selection, and ItemType falls back to "0".
        if (cbeType->count() > 0)
            cbeType->setCurrentIndex(0);
        TqelParam *session = GetQelParam();
        // Without a session, or with a privilege of 0 or below, the combo is disabled and the
        // first kind stays fixed.
        cbeType->setEnabled(session && session->getPrivilege(kTypeRight) > 0);
    }
    TfFilterBase::showEvent(e);
}

QString TfDrugWhView::ItemType() const
{
    bool ok = false;
    // The text is round-tripped through a number: " 02 " gives "2", while "" or "abc" gives "0".
    // Only digits ever reach the condition.
    const qint64 type = cbeType->QelValue().trimmed().toLongLong(&ok);
    return ok ? QString::number(type) : QStringLiteral("0");
}

void TfDrugWhView::SetCondition()
{
    TfFilterBase::SetCondition();
    // The kind is added after the base's own conditions, on every refresh.
    AddCondition(QStringLiteral("ItemType"), ItemType());
}

void TfDrugWhView::act_AddExecute(QObject *)
{
    const QString type = ItemType();
    // The new dialog gets the list's current kind before it is set up.
    qel::master::AddRecord<TfDrugWh>(this, {}, [type](TfDrugWh &d) { d.m_sItemType = type; });
}

void TfDrugWhView::act_ModifyExecute(QObject *)
{
    // The reload reads the row's own kind.
    const QString type = ItemType();
    qel::master::ModifyRecord<TfDrugWh>(this, QStringLiteral("请选择仓库"),
                                        [type](TfDrugWh &d) { d.m_sItemType = type; });
}

void TfDrugWhView::act_WhDisableExecute(QObject *)
{
    // Returns quietly unless both disable and modify are enabled for this user.
    if (!act_Disable->isEnabled() || !act_Modify->isEnabled())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, act_Disable);
    // A skipped lock drops the click without any message.
    if (lock.Skipped())
        return;
    if (!qel::master::HasSelectedRecord(this)) {
        ShowHintMessage(QStringLiteral("选中行无信息"), false, 1500);
        return;
    }
    // A row id that does not parse ends the action silently.
    const std::optional<qint64> id = qel::guards::RowId(SG->GetValue(QStringLiteral("id")));
    if (!id)
        return;
    const QString key = QString::number(*id);
    TDM *dm = GetDM();
    // Any returned row means this warehouse holds stock above zero. A missing data module or a
    // failed query ends the action with no change.
    if (!dm || !OpenSQL(QStringLiteral("select goodsid,stocknum from dbo.T_Stk_Stock where "
                                       "stocknum>0 and dwhid=") +
                            key,
                        dm->qry1))
        return;
    if (!dm->qry1->IsEmpty()) {
        ShowHintMessage(QString::fromUtf8(kInUse), false, 1500);
        return;
    }
    const QString name = SG->GetValue(QStringLiteral("name")).trimmed();
    TAppPara *para = GetAppPara();
    // Without the application parameters the action stops before any confirmation is asked.
    if (!para || para->qelMessageBox(QStringLiteral("是否停用【") + name + QStringLiteral("】"),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Stock booked after the count above keeps the warehouse in use.
    if (qel::guards::ExecGuarded(
            this,
            QStringLiteral("update T_Bas_Drug_Warehouse set state = 1 where id = ") + key +
                QStringLiteral(" and not exists (select 1 from dbo.T_Stk_Stock where dwhid = ") +
                key + QStringLiteral(" and stocknum > 0)"),
            1, QString::fromUtf8(kInUse)))
        SetLogByDB(QStringLiteral("停用") + name, key);
    // Reached after both outcomes of the update, whether or not the row was written.
    SetSelectedRow();
}

void TfDrugWhView::ac_PinYinExecute(QObject *)
{
    // Rebuilds the pinyin and wubi initials of the warehouse table under the ac_PinYin action.
    qel::master::RebuildInitials(this, ac_PinYin, QLatin1String(kTable), true);
}
