/*
 * Builds the member-level upgrade window and runs its steps. initFm loads the grid dictionaries
 * and the member-type list. typeChanged reloads the level grid for the chosen type. Detect queries
 * the candidate members and gives each one a suggested level. act_UpdateExecute writes the ticked
 * suggestions. Detect reads the levels back through Levels(), so the level grid must already hold
 * the chosen type's levels. A suggestion goes into the query's records when their columns allow
 * it, and otherwise into the grid cells row by row.
 */
#include "modules/master/people/members/member_upgrade.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/sql_steps.h"
#include "modules/master/people/members/member_ops.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/ado_types.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/string_list.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

using namespace qel::people;

TfMemberUpgrade::TfMemberUpgrade(QWidget *parent, qint64 tag) : TQelForm(parent, tag)
{
    setObjectName(QStringLiteral("fMemberUpgrade"));
    setWindowTitle(QStringLiteral("会员等级升级"));
    // The privilege id always comes from kPrivilegeID, whatever tag was passed in.
    m_iPrivilegeID = int(kPrivilegeID);
    resize(820, 560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    ToolBar1 = new QToolBar(this);
    ac_Update = new TQelAction(QStringLiteral("ac_Update"), QStringLiteral("更新"),
                               QKeySequence(), this);
    ac_Update->setWrites(true);
    ToolBar1->addAction(ac_Update);
    ToolBar1->addAction(act_Close);
    layout->addWidget(ToolBar1);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("会员类型："), this));
    cbeType = new QComboBox(this);
    cbeType->setObjectName(QStringLiteral("cbeType"));
    cbeType->setMinimumWidth(180);
    top->addWidget(cbeType);
    auto *choice = new QGroupBox(this);
    auto *choiceRow = new QHBoxLayout(choice);
    rdgLeveType = new QButtonGroup(this);
    rdgLeveType->setObjectName(QStringLiteral("rdgLeveType"));
    const char *const items[] = {"所有的", "可升级", "可降级"};
    for (int i = 0; i < 3; ++i) {
        auto *b = new QRadioButton(QString::fromUtf8(items[i]), choice);
        rdgLeveType->addButton(b, i);
        choiceRow->addWidget(b);
    }
    // "可升级" starts checked; LeveType also falls back to that value's "2" when no button is
    // checked.
    rdgLeveType->button(1)->setChecked(true);
    top->addWidget(choice);
    btnCheck = new QPushButton(QStringLiteral("检测"), this);
    btnCheck->setObjectName(QStringLiteral("btnCheck"));
    top->addWidget(btnCheck);
    top->addStretch(1);
    layout->addLayout(top);

    auto *levels = new QGroupBox(QStringLiteral("会员等级信息"), this);
    auto *levelsBox = new QVBoxLayout(levels);
    sgType = new TkivInputGrid(levels);
    sgType->setObjectName(QStringLiteral("sgType"));
    sgType->setQelRowSelect(true);
    levelsBox->addWidget(sgType);
    levels->setMaximumHeight(170);
    layout->addWidget(levels);
    auto *members = new QGroupBox(QStringLiteral("病人信息"), this);
    auto *membersBox = new QVBoxLayout(members);
    SG = new TkivInputGrid(members);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelCheckBoxed(true);
    SG->setQelRowSelect(true);
    membersBox->addWidget(SG);
    layout->addWidget(members, 1);
    sgType->Loaded();
    SG->Loaded();

    // A type change reloads only the level grid. The member grid keeps its rows until the next
    // Detect.
    connect(cbeType, &QComboBox::currentIndexChanged, this, [this] { typeChanged(); });
    connect(btnCheck, &QPushButton::clicked, this, [this] { Detect(); });
    ac_Update->OnExecute = [this](QObject *) { act_UpdateExecute(); };
    Loaded();
}

bool TfMemberUpgrade::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    // A failure in the base init, either dictionary load, or the type template returns false and
    // leaves the combo as it was built.
    if (!TQelForm::initFm(iOpt, sValue, iPrivilegeID))
        return false;
    TDM *dm = GetDM();
    if (!dm || !dm->LoadSGDictByApp(sgType, QStringLiteral("fMemberUpgrade_sgType"), 0) ||
        !dm->LoadSGDictByApp(SG, QStringLiteral("fMemberUpgrade_SG"), 0))
        return false;
    const QString sql =
        qel::sql::TemplateSql(QStringLiteral("fMemberUpgrade"), QStringLiteral("cbeType"), {})
            .value_or(QString());
    TADOQuery q;
    if (sql.isEmpty() || !OpenSQL(sql, &q))
        return false;
    // Signals are blocked during the refill so adding items does not reload the levels once per
    // item. typeChanged then runs exactly once, and for an empty list it shows the hint.
    const QSignalBlocker quiet(cbeType);
    cbeType->clear();
    for (q.First(); !q.Eof(); q.Next())
        cbeType->addItem(q.Fields(1)->AsString().trimmed(), q.Fields(0)->AsString().trimmed());
    cbeType->setCurrentIndex(cbeType->count() > 0 ? 0 : -1);
    typeChanged();
    return true;
}

QString TfMemberUpgrade::MemberType() const
{
    return cbeType->currentIndex() < 0 ? QString() : cbeType->currentData().toString();
}

QString TfMemberUpgrade::LeveType() const
{
    // Button ids follow their construction order 0..2. Id -1 (nothing checked) falls to the
    // default.
    switch (rdgLeveType->checkedId()) {
    case 0: return QStringLiteral("1,2");
    case 2: return QStringLiteral("1");
    default: return QStringLiteral("2");
    }
}

void TfMemberUpgrade::typeChanged()
{
    // The grid is cleared first, so a missing type or a failed load never leaves the previous
    // type's levels for Levels() to read.
    sgType->ClearGrid(2);
    if (MemberType().isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择会员类型"), true, 1500);
        return;
    }
    LoadLevels();
}

bool TfMemberUpgrade::LoadLevels()
{
    const QString sql =
        qel::sql::TemplateSql(QStringLiteral("fMemberUpgrade"), QStringLiteral("sgType"),
                              {{QStringLiteral("insertid"), MemberType()}})
            .value_or(QString());
    // An empty template or a failed open returns false. typeChanged does not look at the result.
    return !sql.isEmpty() && sgType->OpenData(sql);
}

std::vector<TUpgradeLevel> TfMemberUpgrade::Levels() const
{
    std::vector<TUpgradeLevel> out;
    // Empty rows are skipped. Cells that fail to parse become -1, which LevelForTotal treats as an
    // open bound for pminscore and maxscore.
    for (int r = sgType->FixedRows(); r < sgType->GetUseRowCount(); ++r) {
        if (sgType->IsEmptyRow(r))
            continue;
        const auto v = [&](const char *f) {
            return sgType->GetValue(QString::fromLatin1(f), QString(), r).trimmed();
        };
        out.push_back({v("ID"), v("Name"), LevelNumber(v("minscore")), LevelNumber(v("pminscore")),
                       LevelNumber(v("maxscore"))});
    }
    return out;
}

namespace
{
// Each member's suggested level written into the loaded records before the grid shows
// them, so that a row goes on reading its record instead of carrying written values of
// its own. False, with nothing written, when the records lack a text column the
// suggestion goes into or cannot be written; the caller then writes through the grid.
bool upgradeSuggestInRecords(TADOQuery &q, const std::vector<TUpgradeLevel> &levels)
{
    // An inactive or frozen record set is left untouched, so Detect falls back to writing grid
    // cells.
    const TRecordsetPtr rs = q.Recordset();
    if (!rs || !rs->Active() || rs->Frozen())
        return false;
    const int total = rs->FieldIndex(QStringLiteral("totalscore"));
    const int name = rs->FieldIndex(QStringLiteral("suggestLeve"));
    const int id = rs->FieldIndex(QStringLiteral("suggestLeveID"));
    // A missing totalscore or suggestion column, or a suggestion column that is not text, also
    // sends Detect to the cell path, since SetRawText writes text.
    if (total < 0 || name < 0 || id < 0 || !IsTextFieldType(rs->FieldDef(name).DataType) ||
        !IsTextFieldType(rs->FieldDef(id).DataType))
        return false;
    const int totalType = rs->FieldDef(total).DataType;
    for (int r = 0; r < rs->PhysicalRowCount(); ++r) {
        if (rs->RowDeleted(r) || rs->RawIsNull(r, total))
            continue;
        // The raw total is turned into text by its storage type and then read by LevelNumber, the
        // same parsing the cell path uses.
        const double value =
            LevelNumber(TRecordset::StorageToString(totalType, rs->RawValue(r, total)));
        // A negative or unreadable total is skipped, so that member's suggestion fields stay as
        // the query returned them.
        const int level = value < 0 ? -1 : LevelForTotal(levels, value);
        if (level < 0)
            continue;
        rs->SetRawText(r, name, levels[size_t(level)].name);
        rs->SetRawText(r, id, levels[size_t(level)].id);
    }
    // RawRowsChanged runs once after all rows, even when no row got a suggestion, so the grid
    // picks up the edited records before it shows them.
    rs->RawRowsChanged();
    return true;
}
} // namespace

void TfMemberUpgrade::Detect()
{
    // Clearing first means a missing type or a failed open leaves an empty list rather than the
    // previous detection.
    SG->ClearGrid(2);
    if (MemberType().isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择会员类型"), true, 1500);
        return;
    }
    const QString sql =
        qel::sql::TemplateSql(
            QStringLiteral("fMemberUpgrade"), QStringLiteral("SG"),
            {{QStringLiteral("LeveType"), LeveType()}, {QStringLiteral("insertid"), MemberType()}})
            .value_or(QString());
    // The levels are read once before the open, so both suggestion paths use the same snapshot.
    const std::vector<TUpgradeLevel> levels = Levels();
    bool inRecords = false;
    // The grid's open hook is wrapped for this one OpenData call. The existing hook still runs
    // first and decides the result, then the suggestions are written into the fresh records. The
    // lambda captures locals by reference, so the original hook is restored right after the call.
    const TQelGridGetData open = SG->OnQelOpenData;
    SG->OnQelOpenData = [&](QObject *sender, TADOQuery *q) {
        const bool opened = open && open(sender, q);
        inRecords = q->Active() && upgradeSuggestInRecords(*q, levels);
        return opened;
    };
    const bool opened = !sql.isEmpty() && SG->OpenData(sql);
    SG->OnQelOpenData = open;
    if (!opened)
        return;
    if (inRecords) {
        // The rows with a suggestion are ticked, the others not; the title box once.
        QStringList ids;
        for (const TUpgradeLevel &l : levels)
            ids << l.id;
        // The checked value is every level id joined by commas, the set of values a suggestion can
        // take.
        SG->SetCheckedValue(QStringLiteral("suggestLeveID"), ids.join(QLatin1Char(',')));
        return;
    }
    // Rows are ticked on their row objects and the title box once at the end: SetChecked
    // counts every row for the title box each time.
    int lastTicked = -1;
    // The loop runs bottom-up, so lastTicked ends on the topmost ticked row. The cell writes and
    // ticks are bracketed by BeginUpdate and EndUpdate.
    SG->BeginUpdate();
    for (int r = SG->GetUseRowCount() - 1; r >= SG->FixedRows(); --r) {
        if (SG->IsEmptyRow(r))
            continue;
        const double total =
            LevelNumber(SG->GetValue(QStringLiteral("totalscore"), QString(), r));
        if (total < 0)
            continue;
        const int level = LevelForTotal(levels, total);
        if (level < 0)
            continue;
        SG->SetValue(QStringLiteral("suggestLeve"), levels[size_t(level)].name, r);
        SG->SetValue(QStringLiteral("suggestLeveID"), levels[size_t(level)].id, r);
        // A row without a row object still gets its suggestion cells but stays unticked.
        if (TQelRowObject *row = SG->RowObject(r)) {
            row->CheckState = 1;
            lastTicked = r;
        }
    }
    if (lastTicked >= 0)
        SG->SetChecked(true, lastTicked, false);
    SG->EndUpdate();
}

bool TfMemberUpgrade::act_UpdateExecute()
{
    // When the lock reports Skipped, the method returns false before any row is read.
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Update);
    if (lock.Skipped())
        return false;
    TStringList sqls;
    QList<int> rows;
    // Only ticked, non-empty rows whose id and suggested level both parse as whole numbers are
    // written. A ticked row without a suggestion is skipped silently. rows collects the written
    // row indexes in ascending order.
    for (int r = SG->FixedRows(); r < SG->GetUseRowCount(); ++r) {
        if (SG->IsEmptyRow(r) || !SG->GetChecked(r))
            continue;
        const QString sql =
            UpgradeStatement(SG->GetValue(QStringLiteral("id"), QString(), r),
                             SG->GetValue(QStringLiteral("suggestLeveID"), QString(), r));
        if (sql.isEmpty())
            continue;
        sqls.Add(sql);
        rows << r;
    }
    // With no statement at all, a hint is shown and nothing is written.
    if (sqls.Count() == 0) {
        ShowHintMessage(QStringLiteral("请选择要更新的病人信息,在病人列表中打勾"), true, 1500);
        return false;
    }
    // All updates go in one transaction. If it fails, the grid keeps every row.
    if (!TransSQL(sqls))
        return false;
    // Rows are deleted from the highest index down so earlier deletions do not shift the ones
    // still pending. For example, rows {3,5} delete 5 first, then 3.
    for (int i = int(rows.size()) - 1; i >= 0; --i)
        SG->DeleteRow(rows[i]);
    ShowHintMessage(QStringLiteral("更新成功"), false, 1500);
    // m_isOK tells the caller that at least one update was committed.
    m_isOK = true;
    return true;
}
