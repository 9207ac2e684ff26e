/*
 * Lists member cards on two tabs, one over single cards (T_Bas_card) and one over card batches
 * (T_Bas_Card_Batch), filtered by card class, member type and, on the card tab only, card state.
 * TCChange switches the table, the print form, the state filter and the Modify menu whenever the
 * tab changes, and ListValueParams turns the filters into query parameters. Every refresh waits
 * for m_viewShown, which the first non-spontaneous show sets. Making and editing open the
 * TfVIPCard and TfVIPSingleCard dialogs, while issuing and relating open patient windows. The same
 * window also serves as a modal picker of unissued cards through GetFmMess and setRelatedCard.
 */
#include "modules/master/people/cards/vip_card_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_combo_edit.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/status_bar.h"
#include "core/session/form_messages.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/module_entry/window_registry.h"
#include "modules/master/people/cards/vip_card.h"
#include "modules/master/people/patient_dialog.h"
#include "modules/master/people/patients/patient_view.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "modules/shared/baseforms/read_card.h"
#include "platform/ado/ado_query.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>

namespace
{
// The state filter's tree: states 0 to 4 hang under root id 9, which becomes the "所有状态" node;
// ListValueParams keeps only ticked ids from 0 to 4, so the root never reaches the query.
const char *const kVipViewStates =
    "select  0 id,9 pid,'未发行' name union all select  1 id,9 pid,'已发行' name union all "
    "select  2 id,9 pid,'作废' name union all select  3 id,9 pid,'挂失' name union all "
    "select  4 id,9 pid,'回收' name ";
} // namespace

TfVIPCardView::TfVIPCardView(QWidget *parent) : TfFilterBase(parent, kMenuID)
{
    setObjectName(QStringLiteral("fVIPCardView"));
    setWindowTitle(QStringLiteral("制卡管理"));
    m_iPrivilegeID = kMenuID;
    s_AppEnvName = QStringLiteral("T_Bas_card");
    m_sInitAppName = QStringLiteral("fBasCardNew");
    m_sPrintAppName = QStringLiteral("fVIPCardViewPrint");
    bteSearch->setQelCaption(QStringLiteral("卡号："));
    bteSearch->setPlaceholderText(QStringLiteral("卡号"));
    bteSearch->setToolTip(QStringLiteral("卡号"));
    TC->setTabs({QStringLiteral("批卡浏览"), QStringLiteral("单卡浏览")});

    QHBoxLayout *row = qel::master::AddFilterRow(this);
    BtnType = new TkivButtonedEdit(this);
    BtnType->setObjectName(QStringLiteral("BtnType"));
    BtnType->setQelLabelPosition(lpLeft);
    BtnType->setQelCaption(QStringLiteral("会员类型："));
    BtnType->setQelLabelVisible(true);
    BtnType->QelHideColCount = 1;
    BtnType->setFixedWidth(180);
    cbbClassID = new TkivComboEdit(this);
    cbbClassID->setObjectName(QStringLiteral("cbbClassID"));
    cbbClassID->setQelLabelPosition(lpLeft);
    cbbClassID->setQelCaption(QStringLiteral("卡分类："));
    cbbClassID->setQelLabelVisible(true);
    cbbClassID->setFixedWidth(150);
    kivtrcmbdt1 = new TkivTreeComboEdit(this);
    kivtrcmbdt1->setObjectName(QStringLiteral("kivtrcmbdt1"));
    kivtrcmbdt1->setQelLabelPosition(lpLeft);
    kivtrcmbdt1->setQelCaption(QStringLiteral("状态："));
    kivtrcmbdt1->setQelLabelVisible(true);
    kivtrcmbdt1->setFixedWidth(170);
    TkivTreeView *states = kivtrcmbdt1->QelTreeView();
    states->setQelIDName(QStringLiteral("id"));
    states->setQelParentName(QStringLiteral("pid"));
    states->setQelTextName(QStringLiteral("name"));
    states->setQelRootID(QStringLiteral("9"));
    states->setQelRootName(QStringLiteral("所有状态"));
    states->setQelCheckBox(true);
    // The spacing values are pixel gaps between the caption-left filter boxes of the row.
    row->addSpacing(12); // the class caption stands left of its box
    row->addWidget(cbbClassID);
    row->addSpacing(70);
    row->addWidget(BtnType);
    row->addSpacing(50);
    row->addWidget(kivtrcmbdt1);
    row->addStretch(1);
    BtnType->Loaded();
    cbbClassID->Loaded();
    kivtrcmbdt1->Loaded();

    ac_Select->setText(QStringLiteral("选择"));
    ac_SingleCard = new TQelAction(QStringLiteral("ac_SingleCard"), QStringLiteral("单卡制卡"),
                                   QKeySequence(), this);
    ac_BatchCard = new TQelAction(QStringLiteral("ac_BatchCard"), QStringLiteral("成批制卡"),
                                  QKeySequence(), this);
    ac_Issue = new TQelAction(QStringLiteral("ac_Issue"), QStringLiteral("发行"), QKeySequence(),
                              this);
    ac_Relate = new TQelAction(QStringLiteral("ac_Relate"), QStringLiteral("关联"),
                               QKeySequence(), this);
    ac_Lost = new TQelAction(QStringLiteral("ac_Lost"), QStringLiteral("挂失"), QKeySequence(), this);
    ac_Recall = new TQelAction(QStringLiteral("ac_Recall"), QStringLiteral("回收"), QKeySequence(),
                               this);
    ac_Void = new TQelAction(QStringLiteral("ac_Void"), QStringLiteral("作废"), QKeySequence(), this);
    act_Modify->setText(QStringLiteral("修改(E)"));
    qel::master::SetUpListBar(this, kMenuID, {});
    SetComponentTag(ac_SingleCard, kMenuID + 1);
    SetComponentTag(ac_BatchCard, kMenuID + 1);
    SetComponentTag(ac_Issue, kMenuID + 2);
    SetComponentTag(ac_Relate, kMenuID + 2);
    SetComponentTag(ac_import, kMenuID + 4);
    pmAdd = qel::master::AddButtonMenu(btnAdd, {ac_SingleCard, ac_BatchCard});
    pmCard = new QMenu(this);
    pmCard->addAction(ac_Issue);
    pmCard->addAction(ac_Relate);
    QAction *separator = pmCard->addSeparator();
    pmCard->addAction(ac_Lost);
    pmCard->addAction(ac_Recall);
    pmCard->addAction(ac_Void);
    // Those belong to card maintenance.
    for (QAction *a : {separator, static_cast<QAction *>(ac_Lost),
                       static_cast<QAction *>(ac_Recall), static_cast<QAction *>(ac_Void)})
        a->setVisible(false);
    btnSelect = qel::master::AddListButton(this, "btnSelect", ac_Select,
                                           ToolBar2->actions().value(0));
    btnReadCard = qel::master::AddListButton(this, "btnReadCard", ac_ReadCard, nullptr);
    qel::master::HideToolBarWidget(ToolBar2, btnstate);
    qel::master::HideToolBarWidget(ToolBar2, btnSelect);
    ac_Select->setVisible(false);
    SG->setContextMenuPolicy(Qt::CustomContextMenu);
    // The context menu opens only on the card tab; UpdateCardMenu runs first so it matches the
    // clicked row's state.
    connect(SG, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (TC->TabIndex() != kCardTab)
            return;
        UpdateCardMenu();
        pmCard->popup(SG->mapToGlobal(at));
    });

    act_Add->OnExecute = [this](QObject *) { act_AddExecute(false); };
    ac_SingleCard->OnExecute = [this](QObject *) { act_AddExecute(false); };
    ac_BatchCard->OnExecute = [this](QObject *) { act_AddExecute(true); };
    act_Modify->OnExecute = [this](QObject *) { act_ModifyExecute(); };
    ac_Issue->OnExecute = [this](QObject *) { ac_IssueExecute(); };
    ac_Relate->OnExecute = [this](QObject *) { ac_RelateExecute(); };
    ac_ReadCard->OnExecute = [this](QObject *) { ac_ReadCardExecute(); };
    ac_Select->OnExecute = [this](QObject *) { ac_SelectExecute(); };
    act_Refresh->OnExecute = [this](QObject *s) { act_RefreshExecute(s); };
    TC->OnChange = [this](QObject *) { TCChange(); };
    cbbClassID->setQelRootText(QString());
    connect(cbbClassID, &QComboBox::currentIndexChanged, this, [this] { classChanged(); });
    // A pick from the member type list refreshes at once, but typing refreshes only once the box
    // is cleared, so partial text never starts a query.
    BtnType->OnQelSelected = [this](QObject *) {
        if (m_viewShown)
            bteSearchQelDelayChange();
    };
    BtnType->OnQelChange = [this](QObject *) {
        if (m_viewShown && BtnType->text().trimmed().isEmpty())
            bteSearchQelDelayChange();
    };
    // The filter lets eventFilter see the state box lose focus, which is when ticked states are
    // applied.
    kivtrcmbdt1->installEventFilter(this);
    FormCreate();
    // No row is disabled or enabled here.
    act_Disable->setEnabled(false);
    act_Enable->setEnabled(false);
    act_Disable->setVisible(false);
    act_Enable->setVisible(false);
    // Signals are blocked while the class list fills and is left with no class chosen, so
    // classChanged does not fire during construction; loadMemberTypes is then called once by hand.
    const bool blocked = cbbClassID->blockSignals(true);
    cbbClassID->OpenData(QStringLiteral("select code,name from t_bas_code_detail where "
                                        "classid = 93 and state =0"),
                         false);
    cbbClassID->setCurrentIndex(-1);
    cbbClassID->blockSignals(blocked);
    loadMemberTypes();
    kivtrcmbdt1->OpenData(QString::fromUtf8(kVipViewStates));
    TC->SetTabIndex(kCardTab);
}

// Maps a card class to the relate mode passed to SetPatientRelate: blank gives 0, "0" gives 1 and
// any other class gives 2, so " 0 " yields 1 and "3" yields 2.
int TfVIPCardView::RelateMode(const QString &cardClass)
{
    const QString c = cardClass.trimmed();
    if (c.isEmpty())
        return 0;
    return c == QLatin1String("0") ? 1 : 2;
}

// BtnType is cleared first, so a class change never keeps a type of the previous class. Its lookup
// SQL comes from the "cbb"/"PatientMemberType" resource with the chosen class quoted in; without a
// session or that resource, the SQL is left unchanged.
void TfVIPCardView::loadMemberTypes()
{
    TqelParam *session = GetQelParam();
    BtnType->InitValue(QString(), QString());
    if (!session || !session->setSqlAppCode(QStringLiteral("cbb"), QStringLiteral("PatientMemberType")))
        return;
    session->qelResSql()->AddParam(QStringLiteral("cardclass"), cbbClassID->QelValue().trimmed(),
                                   qelStrQuoted);
    BtnType->QelInputPara()->setQelFieldSQL(session->qelResSql()->getsql());
}

// Member types follow the class at once; the list reloads only once shown and visible.
void TfVIPCardView::classChanged()
{
    loadMemberTypes();
    if (m_viewShown && isVisible())
        bteSearchQelDelayChange();
}

QList<QPair<QString, QString>> TfVIPCardView::ListValueParams() const
{
    // The states go in as a list of the ticked ids, each parsed.
    QStringList states;
    // On the batch tab no state filter goes in. On the card tab a value of "0, 3,9,x" keeps 0 and
    // 3 and gives "0,3".
    if (TC->TabIndex() == kCardTab)
        for (const QString &s : kivtrcmbdt1->QelValue().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int v = s.trimmed().toInt(&ok);
            if (ok && v >= 0 && v <= 4)
                states << QString::number(v);
        }
    // An empty type box or a value that does not parse sends an empty type, because typeOk stays
    // false in both cases.
    bool typeOk = false;
    const qint64 type = BtnType->text().trimmed().isEmpty()
                            ? 0
                            : BtnType->QelValue().trimmed().toLongLong(&typeOk);
    return {{QStringLiteral("state"), states.join(QLatin1Char(','))},
            {QStringLiteral("type"), typeOk ? QString::number(type) : QString()},
            {QStringLiteral("cardclass"), cbbClassID->QelValue().trimmed()}};
}

// Everything tab-specific is set here: the table and init/print app names, print only for cards,
// the state filter cleared and disabled on the batch tab and not offered while picking, and pmCard
// as btnModify's drop-down on the card tab only.
void TfVIPCardView::TCChange()
{
    const bool cards = TC->TabIndex() == kCardTab;
    s_AppEnvName = cards ? QStringLiteral("T_Bas_card") : QStringLiteral("T_Bas_Card_Batch");
    m_sInitAppName = cards ? QStringLiteral("fBasCardNew") : QStringLiteral("fBasCardBatchNew");
    m_sPrintAppName = cards ? QStringLiteral("fVIPCardViewPrint") : QString();
    btnPrint->setEnabled(cards);
    if (cards) {
        kivtrcmbdt1->setEnabled(!m_bPicker);
        btnModify->setMenu(pmCard);
        btnModify->setPopupMode(QToolButton::MenuButtonPopup);
    } else {
        kivtrcmbdt1->setQelValue(QString());
        kivtrcmbdt1->setEnabled(false);
        btnModify->setMenu(nullptr);
        btnModify->setPopupMode(QToolButton::DelayedPopup);
    }
    ac_Issue->setEnabled(cards);
    ac_Relate->setEnabled(cards);
    SetPrivilege();
    // Disable and Enable are switched off after SetPrivilege, so this window always ends with both
    // off.
    act_Disable->setEnabled(false);
    act_Enable->setEnabled(false);
    // Reloads the grid's columns for the table just chosen; the rows follow with the delayed
    // search once shown.
    SG->OpenDict(GetDataDictSQL(s_AppEnvName, true));
    if (m_viewShown)
        bteSearchQelDelayChange();
}

void TfVIPCardView::showEvent(QShowEvent *e)
{
    // Only the first show that does not come from the window system counts, so the filters and
    // grid are first applied here, after the caller has set up picker mode or the class.
    const bool first = !m_viewShown && !e->spontaneous();
    m_viewShown = m_viewShown || first;
    TfFilterBase::showEvent(e);
    if (first)
        TCChange();
}

void TfVIPCardView::SGClick()
{
    TfFilterBase::SGClick();
    if (!bteSearch->hasFocus())
        SB->setPanelText(4, QStringLiteral("Ctrl+N 新增, Ctrl+E 修改"));
    UpdateCardMenu();
}

void TfVIPCardView::UpdateCardMenu()
{
    // A row counts only on the card tab, inside the data rows and with a card number. Issue shows
    // for state 0 (unissued) and Relate for state 0 or 4 (recalled), and with no row both hide.
    const bool row = TC->TabIndex() == kCardTab && SG->Row() >= SG->FixedRows() &&
                     SG->Row() < SG->RowCount() &&
                     !SG->GetValue(QStringLiteral("cardno")).trimmed().isEmpty();
    const QString state = row ? SG->GetValue(QStringLiteral("state")).trimmed() : QString();
    ac_Issue->setVisible(state == QLatin1String("0"));
    ac_Relate->setVisible(state == QLatin1String("0") || state == QLatin1String("4"));
    SetPrivilege();
}

bool TfVIPCardView::eventFilter(QObject *watched, QEvent *e)
{
    // Leaving the state box with its drop-down closed applies the ticked states.
    if (watched == kivtrcmbdt1 && e->type() == QEvent::FocusOut && m_viewShown &&
        !kivtrcmbdt1->ListVisible())
        bteSearchQelDelayChange();
    // In picker mode a left double-click on the grid picks the card, and the event is consumed so
    // the grid does not also handle it.
    if (m_bPicker && SG && watched == SG->viewport() && e->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
        ac_SelectExecute();
        return true;
    }
    return TfFilterBase::eventFilter(watched, e);
}

// ---- making and editing

void TfVIPCardView::act_AddExecute(bool batch)
{
    // The new card's class defaults to the class filtered on here, filled from the same code list
    // (classid 93) as the filter.
    const QString cardClass = cbbClassID->QelValue().trimmed();
    const auto prepare = [cardClass](TfVIPCardBase &d) {
        d.cbbClassID->OpenData(QStringLiteral("select code,name from t_bas_code_detail where "
                                              "classid = 93 and state =0"),
                               false);
        d.cbbClassID->setQelValue(cardClass);
    };
    if (batch)
        qel::master::AddRecord<TfVIPCard>(this, {}, [&](TfVIPCard &d) { prepare(d); });
    else
        qel::master::AddRecord<TfVIPSingleCard>(this, {},
                                                [&](TfVIPSingleCard &d) { prepare(d); });
}

void TfVIPCardView::act_ModifyExecute()
{
    // When the lock reports the action as skipped, the edit is not opened again.
    TQelFormEx::TEventLock lock(QelFormEx1, act_Modify);
    if (lock.Skipped())
        return;
    if (TC->TabIndex() != kCardTab) {
        ShowHintMessage(QStringLiteral("请选择单卡浏览里修改信息"), true, 1500);
        return;
    }
    // An id of "0" or blank means no usable row, so the default "0" doubles as that case.
    const bool row = SG->Row() >= SG->FixedRows() && SG->Row() < SG->RowCount();
    const QString id = row ? SG->GetValue(QStringLiteral("id"), QStringLiteral("0")).trimmed()
                           : QStringLiteral("0");
    if (id.isEmpty() || id == QLatin1String("0")) {
        ShowHintMessage(QStringLiteral("请选择会员卡信息"), true, 1500);
        return;
    }
    auto dialog = std::make_unique<TfVIPSingleCard>();
    dialog->cbbClassID->OpenData(QStringLiteral("select code,name from t_bas_code_detail where "
                                                "classid = 93 and state =0"),
                                 false);
    // The row's own class wins, and the filter's class is used only when the row has none.
    const QString rowClass = SG->GetValue(QStringLiteral("CardClassID")).trimmed();
    dialog->cbbClassID->setQelValue(rowClass.isEmpty() ? cbbClassID->QelValue().trimmed()
                                                       : rowClass);
    // The state is read before the dialog opens. The number stays editable only for an unissued
    // card, which keeps an issued card's number fixed.
    const bool unissued = SG->GetValue(QStringLiteral("state")).trimmed() == QLatin1String("0");
    if (dialog->initAltBySG(SG, id, int(ComponentTag(act_Modify)))) {
        dialog->edtCardno->setEnabled(unissued);
        qel::baseforms::ShowModalDialog(dialog.get());
    }
    // The selected row is re-set only when the edit was saved.
    if (dialog->m_isOK)
        SetSelectedRow();
}

void TfVIPCardView::ac_IssueExecute()
{
    if (TC->TabIndex() != kCardTab || SG->Row() < SG->FixedRows())
        return;
    const QString card = SG->GetValue(QStringLiteral("cardno")).trimmed();
    if (card.isEmpty())
        return;
    // Only an unissued card is issued; the patient window's save checks it again.
    if (SG->GetValue(QStringLiteral("state")).trimmed() != QLatin1String("0"))
        return;
    auto patient = std::make_unique<TfPatient>();
    const QString rowClass = SG->GetValue(QStringLiteral("CardClassID")).trimmed();
    patient->m_sCardClass = rowClass.isEmpty() ? cbbClassID->QelValue().trimmed() : rowClass;
    if (patient->initFm(4, card, int(ComponentTag(act_Add)))) {
        // The patient window starts with the card row's member type.
        patient->btntypeid->InitValue(SG->GetValue(QStringLiteral("typeid")).trimmed(),
                                      SG->GetValue(QStringLiteral("typename")).trimmed());
        qel::baseforms::ShowModalDialog(patient.get());
    }
    // The list is refreshed whether or not the patient was saved.
    bteSearchQelDelayChange();
}

void TfVIPCardView::ac_RelateExecute()
{
    if (TC->TabIndex() != kCardTab || SG->Row() < SG->FixedRows())
        return;
    const QString card = SG->GetValue(QStringLiteral("cardno")).trimmed();
    if (card.isEmpty())
        return;
    // Relating needs the patient list window to be registered, and a hint is shown instead when it
    // is not.
    if (!qel::module::IsWindow(QStringLiteral("TfPatientView"))) {
        ShowHintMessage(QStringLiteral("病人列表不可用，不能关联"), true, 1500);
        return;
    }
    // Remembers the current cell so GoToRememberedCell can return to it after TCChange reloads the
    // grid.
    iRow = m_iRow;
    iCol = m_iCol;
    std::unique_ptr<TQelForm> list(qel::module::MakeWindow(QStringLiteral("TfPatientView")));
    if (!list)
        return;
    // Relate mode is set only around the modal patient list and reset to 0 afterwards, so other
    // patient lists open normally.
    qel::people::SetPatientRelate(RelateMode(cbbClassID->QelValue()), card);
    qel::baseforms::ShowModalDialog(list.get());
    qel::people::SetPatientRelate(0, QString());
    // Logs and hints only when the patient list closed with OK.
    if (!list->m_isOK)
        return;
    TCChange();
    GoToRememberedCell();
    SetLogByDB(QStringLiteral("会员卡关联") + card, QStringLiteral("0"));
    ShowHintMessage(QStringLiteral("会员卡关联成功"), false, 1500);
}

void TfVIPCardView::ac_ReadCardExecute()
{
    std::unique_ptr<TfReadCard> own;
    // The reader comes from OnCardReader when set; otherwise a local one is made, and own frees it
    // on return.
    TfReadCard *reader = OnCardReader ? OnCardReader() : nullptr;
    if (!reader) {
        own = std::make_unique<TfReadCard>();
        reader = own.get();
    }
    if (!reader->ReadCard(false))
        return;
    m_sReadPatientId = reader->GetValue(QStringLiteral("patientid")).trimmed();
    m_sReadCardNo = reader->GetValue(QStringLiteral("CardNO")).trimmed();
    // The read number goes in with signals blocked, the search timer is stopped, and the query
    // runs once directly instead of twice.
    const bool blocked = bteSearch->blockSignals(true);
    bteSearch->setText(m_sReadCardNo);
    bteSearch->blockSignals(blocked);
    // One query: the search box's own pause would run it again.
    bteSearch->SearchTimer().stop();
    bteSearchQelDelayChange();
    SetControlFocus(SG);
}

// ---- picker

bool TfVIPCardView::setRelatedCard()
{
    // Picker mode fixes the class to the caller's one (none when blank) without firing
    // classChanged, reloads the types and fixes the state filter to 0, so only unissued cards are
    // offered.
    const bool blocked = cbbClassID->blockSignals(true);
    if (m_sCardClass.trimmed().isEmpty())
        cbbClassID->setCurrentIndex(-1);
    else
        cbbClassID->setQelValue(m_sCardClass.trimmed());
    cbbClassID->blockSignals(blocked);
    cbbClassID->setEnabled(false);
    loadMemberTypes();
    kivtrcmbdt1->setQelValue(QStringLiteral("0"));
    kivtrcmbdt1->setEnabled(false);
    m_bPicker = true;
    // Cleared so a picker closed without a pick returns an empty card number.
    m_sRelatedCard.clear();
    ac_Select->setVisible(true);
    // The select button's toolbar action was hidden in the constructor and is shown again here.
    const QList<QAction *> actions = ToolBar2->actions();
    for (QAction *a : actions)
        if (ToolBar2->widgetForAction(a) == btnSelect)
            a->setVisible(true);
    // On the card tab already, TCChange is rerun once shown so the disabled state filter takes
    // effect; before the first show, showEvent runs it.
    if (TC->TabIndex() != kCardTab)
        TC->SetTabIndex(kCardTab);
    else if (m_viewShown)
        TCChange();
    return true;
}

void TfVIPCardView::ac_SelectExecute()
{
    // Picks only a data row with a card number, then closes with result 1.
    if (!m_bPicker || SG->Row() < SG->FixedRows() || SG->Row() >= SG->RowCount())
        return;
    const QString card = SG->GetValue(QStringLiteral("cardno")).trimmed();
    if (card.isEmpty())
        return;
    m_sRelatedCard = card;
    setModalResult(1);
    close();
}

// For a kHandValue message, sValue carries the card class in and the picked card number back out,
// or empty when nothing was picked. It returns 1 when it handled the message and 0 for any other
// message type.
int TfVIPCardView::GetFmMess(QObject *Sender, TQelfmMess &ReMess)
{
    TfFilterBase::GetFmMess(Sender, ReMess);
    if (ReMess.iMessType != qel::fmmess::kHandValue)
        return 0;
    m_sCardClass = ReMess.sValue.trimmed();
    setRelatedCard();
    qel::baseforms::ShowModalDialog(this);
    ReMess.sValue = m_sRelatedCard;
    return 1;
}
