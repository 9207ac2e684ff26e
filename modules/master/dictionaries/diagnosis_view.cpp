/*
 * Builds the diagnosis list with a scope combo and a personal-library button, and keeps each
 * operator's library rows in T_Bas_Diagnosis_Pro. The constructor puts the combo into the search
 * row and the library button before refresh. It binds the library actions to both the button's
 * menu and the grid's context menu. selectedId, selectedName and opterId turn the current row and
 * the session into strings, and every library action checks these before touching the table.
 * isExistPro is asked when the popup opens, before an insert or delete, and after a failed insert
 * to tell a concurrent add from an error.
 */
#include "modules/master/dictionaries/diagnosis_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/qel_param.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/shared/baseforms/diagnosis_dialog.h"
#include "modules/shared/guards/guarded_write.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

TfDiagnosisView::TfDiagnosisView(QWidget *parent) : TfFilterBase(parent, kMenuID)
{
    qel::master::SetUpListNames(this, kMenuID,
                                {"fDiagnosisView", "诊断管理", QLatin1String(kTable),
                                 "fDiagnosisView", "fDiagnosisViewPrint",
                                 "编码、名称、拼音、五笔"});

    // The combo and its caption spacing go in before the last item of the search row, so whatever
    // ends that row stays at the end.
    auto *row = static_cast<QHBoxLayout *>(kivPanel1->layout());
    const QString caption = QStringLiteral("范围：");
    cbbType = new TkivComboEdit(kivPanel1);
    cbbType->setObjectName(QStringLiteral("cbbType"));
    cbbType->setQelLabelPosition(lpLeft);
    cbbType->setQelCaption(caption);
    cbbType->setQelLabelVisible(true);
    cbbType->addItems({QStringLiteral("全部"), QStringLiteral("个人")});
    cbbType->setCurrentIndex(0);
    cbbType->setFixedWidth(100);
    // The spacing is the caption's pixel width plus 16, leaving room for the label drawn left of
    // the combo.
    row->insertSpacing(row->count() - 1, fontMetrics().horizontalAdvance(caption) + 16);
    row->insertWidget(row->count() - 1, cbbType);
    cbbType->Loaded();
    // Changing the scope triggers the delayed search, so the list follows the combo.
    connect(cbbType, &QComboBox::currentIndexChanged, this, [this] { bteSearchQelDelayChange(); });

    tools = qel::master::BuildListTools(this, kMenuID);
    ac_AddPro = new QAction(QStringLiteral("加入个人库"), this);
    ac_AddPro->setObjectName(QStringLiteral("ac_AddPro"));
    ac_DelPro = new QAction(QStringLiteral("从删除个人库"), this);
    ac_DelPro->setObjectName(QStringLiteral("ac_DelPro"));
    ac_Personalvault = new QAction(QStringLiteral("个人库"), this);
    ac_Personalvault->setObjectName(QStringLiteral("ac_Personalvault"));
    // The library button stands before refresh.
    QAction *beforeRefresh = nullptr;
    // Keeps the action whose widget is the refresh button. If none matches, beforeRefresh stays
    // null and the button is appended at the end.
    for (QAction *a : ToolBar2->actions())
        if (ToolBar2->widgetForAction(a) == tools.btnRefresh)
            beforeRefresh = a;
    btnPersonalvault =
        qel::master::AddListButton(this, "btnPersonalvault", ac_Personalvault, beforeRefresh);
    pmPro = qel::master::AddButtonMenu(btnPersonalvault, {ac_AddPro, ac_DelPro});
    // InstantPopup replaces the MenuButtonPopup set by AddButtonMenu, so any click opens the menu
    // instead of running ac_Personalvault.
    btnPersonalvault->setPopupMode(QToolButton::InstantPopup);
    // Enabling is worked out on each opening, because the selected row and its library state can
    // change between openings.
    connect(pmPro, &QMenu::aboutToShow, this, [this] { UpdateProActions(); });
    SG->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right-click on the grid shows the same menu, so aboutToShow refreshes the entries there
    // too.
    connect(SG, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmPro->popup(SG->mapToGlobal(p)); });

    act_Add->OnExecute = [this](QObject *s) { act_AddExecute(s); };
    act_Modify->OnExecute = [this](QObject *s) { act_ModifyExecute(s); };
    tools.ac_PinYin->OnExecute = [this](QObject *s) { ac_PinYinExecute(s); };
    connect(ac_AddPro, &QAction::triggered, this, [this] { ac_AddProExecute(); });
    connect(ac_DelPro, &QAction::triggered, this, [this] { ac_DelProExecute(); });
    FormCreate();
}

QString TfDiagnosisView::selectedId() const
{
    // A row outside the data range, or an id RowId does not accept, gives an empty string. Every
    // library action treats that as no selection.
    if (SG->Row() < SG->FixedRows() || SG->Row() >= SG->RowCount())
        return QString();
    const std::optional<qint64> id = qel::guards::RowId(SG->GetValue(QStringLiteral("id")));
    return id ? QString::number(*id) : QString();
}

QString TfDiagnosisView::selectedName() const
{
    // Used only in hint texts.
    return SG->GetValue(QStringLiteral("name")).trimmed();
}

QString TfDiagnosisView::opterId() const
{
    // Without a session, or with an operator id that does not parse, the result is empty. That
    // turns off both the 个人 filter and the library actions.
    TqelParam *session = GetQelParam();
    const std::optional<qint64> id =
        session ? qel::guards::RowId(session->m_opterID) : std::nullopt;
    return id ? QString::number(*id) : QString();
}

void TfDiagnosisView::SetCondition()
{
    TfFilterBase::SetCondition();
    const QString opter = opterId();
    // Index 0 is 全部. An empty operator id lists everything even under 个人.
    if (cbbType->currentIndex() != 0 && !opter.isEmpty())
        AddCondition(QStringLiteral("opterid"), opter);
}

bool TfDiagnosisView::isExistPro()
{
    const QString id = selectedId(), opter = opterId();
    TDM *dm = GetDM();
    // Any missing piece reads as not in the library.
    if (id.isEmpty() || opter.isEmpty() || !dm)
        return false;
    // Both ids are digit strings made by QString::number. Only the diagnosis id is quoted.
    if (!OpenSQL(QStringLiteral("select id from T_Bas_Diagnosis_Pro where diagnosisid = ") +
                     SqlQuoted(id) + QStringLiteral(" and userid =") + opter,
                 dm->qry1))
        return false;
    return dm->qry1->RecordCount() > 0;
}

void TfDiagnosisView::UpdateProActions()
{
    const bool inLibrary = isExistPro();
    const bool hasRow = !selectedId().isEmpty();
    // With no row both entries are off; otherwise exactly one of them is on.
    ac_AddPro->setEnabled(hasRow && !inLibrary);
    ac_DelPro->setEnabled(hasRow && inLibrary);
}

void TfDiagnosisView::ac_AddProExecute()
{
    const QString id = selectedId(), opter = opterId(), name = selectedName();
    if (id.isEmpty() || opter.isEmpty())
        return;
    const QString already = QStringLiteral("【") + name + QStringLiteral("】已存在个人库里");
    // Checking first gives the already-there hint without attempting the insert.
    if (isExistPro()) {
        ShowHintMessage(already, false, 1500);
        return;
    }
    // A second workstation adding it meanwhile is refused by the unique pair: the row is
    // in the library either way.
    if (ExecSQL(QStringLiteral("insert into T_Bas_Diagnosis_Pro(diagnosisid, userid) values (") +
                id + QStringLiteral(", ") + opter + QLatin1Char(')'))) {
        ShowHintMessage(QStringLiteral("【") + name + QStringLiteral("】成功加入个人库"), false,
                        1500);
        return;
    }
    // After a failed insert the library is read again. A row now present gets the already-there
    // hint; anything else gets the failure hint.
    ShowHintMessage(isExistPro() ? already
                                 : QStringLiteral("【") + name + QStringLiteral("】加入个人库失败"),
                    false, 1500);
}

void TfDiagnosisView::ac_DelProExecute()
{
    const QString id = selectedId(), opter = opterId(), name = selectedName();
    if (id.isEmpty() || opter.isEmpty())
        return;
    if (!isExistPro()) {
        ShowHintMessage(QStringLiteral("【") + name + QStringLiteral("】不存在个人库里"), false,
                        1500);
        return;
    }
    const bool ok = ExecSQL(QStringLiteral("delete T_Bas_Diagnosis_Pro where diagnosisid=") + id +
                            QStringLiteral(" and userid =") + opter);
    ShowHintMessage(QStringLiteral("个人库【") + name +
                        (ok ? QStringLiteral("】成功删除") : QStringLiteral("】删除失败")),
                    false, 1500);
    // The list is searched again after a removal, so under 个人 the row drops out. Additions do not
    // list again.
    bteSearchQelDelayChange();
}

void TfDiagnosisView::act_AddExecute(QObject *)
{
    qel::master::AddRecord<TfDiagnosis>(this);
}

void TfDiagnosisView::act_ModifyExecute(QObject *)
{
    qel::master::ModifyRecord<TfDiagnosis>(this, QStringLiteral("请选择诊断"));
}

void TfDiagnosisView::ac_PinYinExecute(QObject *)
{
    // false: no new query after the rebuild.
    qel::master::RebuildInitials(this, tools.ac_PinYin, QLatin1String(kTable), false);
}
