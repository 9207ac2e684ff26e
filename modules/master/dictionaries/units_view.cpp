/*
 * Lists the units with a type filter and routes the list's actions. The constructor configures the
 * shared list base for class 7 of the code table, inserts the type combo into the search row and
 * binds the actions. showEvent fills the combo once, and ListValueParams hands its value to each
 * list query. Add and modify open TfUnitsManager. Disable, enable and the initials rebuild each
 * send a reload-cache message to the host after their write, and the rebuild then requests the
 * list again.
 */
#include "modules/master/dictionaries/units_view.h"

#include "controls/grids/edits/combo_edit.h"
#include "core/session/form_messages.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/dictionaries/units_dialog.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QToolBar>

TfUnitsManagerView::TfUnitsManagerView(QWidget *parent) : TfFilterBase(parent, kMenuID)
{
    setObjectName(QStringLiteral("fUnitsManagerView"));
    setWindowTitle(QStringLiteral("单位管理"));
    m_iPrivilegeID = kMenuID;
    // Disable and enable switch units (class 7) of the code table; the grid's columns are the
    // units'.
    s_AppEnvName = QStringLiteral("t_bas_code_detail");
    m_sStateCondition = QStringLiteral("classid=7 and ");
    s_AppEnvDict = QStringLiteral("T_Bas_UnitsManager");
    m_sInitAppName = QStringLiteral("fUnitsManagerView");
    m_sPrintAppName = QStringLiteral("fUnitsManagerViewPrint");

    // The combo, preceded by spacing of its caption's width plus 16 pixels, is inserted before the
    // row's last item, which therefore stays at the end.
    auto *row = static_cast<QHBoxLayout *>(kivPanel1->layout());
    const QString caption = QStringLiteral("类型：");
    cbbType = new TkivComboEdit(kivPanel1);
    cbbType->setObjectName(QStringLiteral("cbbType"));
    cbbType->setQelLabelPosition(lpLeft);
    cbbType->setQelCaption(caption);
    cbbType->setQelLabelVisible(true);
    cbbType->setQelRootText(QStringLiteral("全部"));
    cbbType->setQelRootValue(QLatin1String(kAllTypes));
    cbbType->setFixedWidth(120);
    row->insertSpacing(row->count() - 1, fontMetrics().horizontalAdvance(caption) + 16);
    row->insertWidget(row->count() - 1, cbbType);
    cbbType->Loaded();
    // Choosing a type requests a new list query.
    connect(cbbType, &QComboBox::activated, this, [this] { bteSearchQelDelayChange(); });

    ac_PinYin = new TQelAction(QStringLiteral("ac_PinYin"), QStringLiteral("拼音/五笔维护"),
                               QKeySequence(), this);
    qel::master::SetUpListBar(this, kMenuID, {ac_PinYin});

    act_Add->OnExecute = [this](QObject *s) { act_AddExecute(s); };
    act_Modify->OnExecute = [this](QObject *s) { act_ModifyExecute(s); };
    act_Disable->OnExecute = [this](QObject *s) { act_UnitDisableExecute(s); };
    act_Enable->OnExecute = [this](QObject *s) { act_UnitEnableExecute(s); };
    ac_PinYin->OnExecute = [this](QObject *s) { ac_PinYinExecute(s); };
    FormCreate();
}

void TfUnitsManagerView::showEvent(QShowEvent *e)
{
    // The filter is filled before the base's first query reads it.
    if (!m_typesFilled && !e->spontaneous()) {
        m_typesFilled = true;
        cbbType->OpenData(QStringLiteral("select code,name from t_bas_code_detail where classid "
                                         "= 92 and state =0"),
                          false);
    }
    TfFilterBase::showEvent(e);
}

// An empty combo value, such as before the filter is filled, is sent as "9", the all-types root
// value, so the parameter is never empty.
QList<QPair<QString, QString>> TfUnitsManagerView::ListValueParams() const
{
    const QString type = cbbType->QelValue().trimmed();
    return {{QStringLiteral("Typeid"), type.isEmpty() ? QLatin1String(kAllTypes) : type}};
}

void TfUnitsManagerView::act_AddExecute(QObject *)
{
    // The dialog has the host reload its code cache after a save.
    qel::master::AddRecord<TfUnitsManager>(this);
}

void TfUnitsManagerView::act_ModifyExecute(QObject *)
{
    qel::master::ModifyRecord<TfUnitsManager>(this, QStringLiteral("请选择单位"));
}

// The reload message follows the base action whatever its outcome, as the base action returns
// nothing to check.
void TfUnitsManagerView::act_UnitDisableExecute(QObject *Sender)
{
    act_DisableExecute(Sender);
    SetHisMainMess(qel::fmmess::kReloadCache, 0);
}

void TfUnitsManagerView::act_UnitEnableExecute(QObject *Sender)
{
    act_EnableExecute(Sender);
    SetHisMainMess(qel::fmmess::kReloadCache, 0);
}

// Rebuilds pinyin and wubi of every class 7 row on the server under the action's lock. The cache
// is reloaded only on success, but the list is requested again either way.
void TfUnitsManagerView::ac_PinYinExecute(QObject *)
{
    TQelFormEx::TEventLock lock(QelFormEx1, ac_PinYin);
    if (lock.Skipped())
        return;
    const bool ok = ExecSQL(QStringLiteral("update T_Bas_code_detail set pinyin = "
                                           "dbo.f_getPinyin(name,0),wb = dbo.f_getPinyin(name,1) "
                                           "where classid=7"));
    ShowHintMessage(ok ? QStringLiteral("拼音五笔维护成功") : QStringLiteral("拼音五笔维护失败"),
                    !ok, 1500);
    if (ok)
        SetHisMainMess(qel::fmmess::kReloadCache, 0);
    bteSearchQelDelayChange();
}
