/*
 * Edits which patients belong to a member card. initFm shows the card's member information in DG
 * and prepares the editable grid SG, whose name column searches patients. With iOpt 2 it also
 * loads the persons the card already has. Save marks duplicate patient ids first. It then replaces
 * the card's person list with the non-empty grid rows in one transaction, sets modal result 1 and
 * closes.
 */
#include "modules/master/people/members/card_patient.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/display_grid.h"
#include "core/session/qel_param.h"
#include "core/sql/lookup_sql.h"
#include "core/sql/res_sql.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/sql_steps.h"
#include "modules/master/people/member_card.h"
#include "modules/master/people/members/member_ops.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/string_list.h"

#include <QAction>
#include <QLabel>

TfCardPatient::TfCardPatient(QWidget *parent, qint64 tag) : TfInputBase(parent, tag)
{
    setObjectName(QStringLiteral("fCardPatient"));
    setWindowTitle(QStringLiteral("卡下属病人关联"));
    resize(640, 440);
    auto *memberCaption = new QLabel(QStringLiteral("会员档案："), pnlClient);
    memberCaption->setGeometry(8, 4, 120, 18);
    DG = new TQelDisplayGrid(pnlClient);
    DG->setObjectName(QStringLiteral("DG"));
    DG->setqeliCols(3);
    DG->setqeliHideCount(2);
    DG->setQelValueFontColor(clBlue);
    DG->setGeometry(8, 24, 610, 80);
    auto *listCaption = new QLabel(QStringLiteral("卡关联信息："), pnlClient);
    listCaption->setGeometry(8, 110, 120, 18);
    SG = new TkivInputGrid(pnlClient);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelEdit(true);
    SG->setQelRowSelect(false);
    SG->setQelSetAllField(true);
    SG->setGeometry(8, 130, 610, 220);
    auto *add = new QAction(QStringLiteral("增加行"), SG);
    add->setObjectName(QStringLiteral("acAddRow"));
    auto *del = new QAction(QStringLiteral("删除行"), SG);
    del->setObjectName(QStringLiteral("acDelRow"));
    SG->addAction(add);
    SG->addAction(del);
    SG->setContextMenuPolicy(Qt::ActionsContextMenu);
    SG->Loaded();
    connect(add, &QAction::triggered, SG, [this] { SG->InsertRow(-2); });
    connect(del, &QAction::triggered, SG, [this] {
        // Only a current row between the fixed rows and the used row count is deleted; header or
        // trailing blank rows are left alone.
        if (SG->Row() >= SG->FixedRows() && SG->Row() < SG->GetUseRowCount())
            SG->DeleteRow(SG->Row());
    });
    chkSeries->hide();
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    FormCreate();
}

bool TfCardPatient::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    chkSeries->hide();
    // Kept as the fallback card number for CardNo when the member grid shows none.
    m_sCard = sValue.trimmed();
    DG->Clear(true);
    if (!m_sCard.isEmpty()) {
        const QString sql =
            qel::sql::TemplateSql(QStringLiteral("fCardPatient"), QStringLiteral("Info"),
                                  {{QStringLiteral("cardno"), m_sCard}})
                .value_or(QString());
        TADOQuery q;
        if (!sql.isEmpty() && OpenSQL(sql, &q))
            DG->LoadData(&q, true);
    }
    // The dictionary is opened only once per grid, so later initFm calls reuse it.
    if (!SG->IsDictLoaded())
        SG->OpenDict(GetDataDictSQL(QStringLiteral("T_Cli_CardPatient"), true));
    // The name column searches patients by the typed text, which the lookup puts in as a
    // literal.
    const QString search =
        qel::sql::TemplateSql(QStringLiteral("CardPatient_Search"), QStringLiteral("sg"),
                              {{QStringLiteral("VALUES"), LookupPlaceholder()}})
            .value_or(QString());
    if (!search.isEmpty())
        SG->SetDict(QStringLiteral("name"), QStringLiteral("f_SQL"), search);
    SG->ClearGrid(2);
    // Existing persons are loaded only for iOpt 2 with a card number. Otherwise the grid keeps
    // whatever state ClearGrid(2) left.
    if (iOpt == 2 && !m_sCard.isEmpty()) {
        const QString sql =
            qel::sql::TemplateSql(QStringLiteral("fBasCardpat"), QStringLiteral("fm"),
                                  {{QStringLiteral("cardno"), m_sCard}})
                .value_or(QString());
        if (!sql.isEmpty())
            SG->OpenData(sql);
    }
    return true;
}

QString TfCardPatient::CardNo() const
{
    // The number shown in the member grid's "会员卡" value wins over the one passed to initFm. The
    // passed one is used only when the shown value is blank.
    const QString shown = DG->QelDataSet().getValue(QStringLiteral("会员卡")).trimmed();
    return shown.isEmpty() ? m_sCard : shown;
}

bool TfCardPatient::CheckFMErr()
{
    QStringList ids;
    QList<int> rows;
    // rows and ids are parallel, indexed together, and skip empty rows. partners[i] is an index
    // into these lists, so the message shows the grid row number rows[partners[i]].
    for (int r = SG->FixedRows(); r < SG->GetUseRowCount(); ++r) {
        if (SG->IsEmptyRow(r))
            continue;
        rows << r;
        ids << SG->GetValue(QStringLiteral("id"), QString(), r).trimmed();
    }
    const QList<int> partners = qel::people::DuplicatePartners(ids);
    const int col = SG->GetFieldCol(QStringLiteral("name"));
    bool any = false;
    for (int i = 0; i < rows.size(); ++i) {
        const bool dup = partners[i] >= 0;
        SG->SetError(dup,
                     dup ? QStringLiteral("和第【") + QString::number(rows[partners[i]]) +
                               QStringLiteral("】行重复")
                         : QString(),
                     col, rows[i]);
        // Every duplicate gets an error mark and every other row has its mark cleared. Only the
        // first duplicate is scrolled into view.
        if (dup && !any) {
            any = true;
            SG->SetVisible(col, rows[i], true, false);
        }
    }
    return any;
}

bool TfCardPatient::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    if (CheckFMErr()) {
        ShowFormErrors(QString());
        return false;
    }
    const QString card = CardNo();
    // Without a card number the save ends silently.
    if (card.isEmpty())
        return false;
    QList<qel::people::TCardPerson> persons;
    for (int r = SG->FixedRows(); r < SG->GetUseRowCount(); ++r) {
        const QString id = SG->GetValue(QStringLiteral("id"), QString(), r).trimmed();
        // A row with no patient id is not saved even if it is not empty, for example a typed name
        // with no patient chosen.
        if (SG->IsEmptyRow(r) || id.isEmpty())
            continue;
        persons.push_back({id, SG->GetValue(QStringLiteral("memo"), QString(), r).trimmed()});
    }
    TStringList sqls;
    for (const QString &s : qel::people::CardPersonsStatements(
             card, persons, GetQelParam() ? GetQelParam()->m_opterID : QString()))
        sqls.Add(s);
    if (!TransSQL(sqls))
        return false;
    m_isOK = true;
    ShowHintMessage(QStringLiteral("保存成功!"), false, 1500);
    // Modal result 1 and close happen only after the transaction succeeds. On failure the dialog
    // stays open with its rows.
    setModalResult(1);
    close();
    return true;
}
