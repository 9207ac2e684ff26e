/*
 * Shows outpatient prescriptions of one prescription type in a modal window and hands back the id
 * of the one the user calls. GetRecipeid sets the type, runs initFm (grid dictionaries, lookups)
 * and shows the window; the first show runs Search, which fills the master grid sg from the
 * "fPrescriptionCalls_SG" template. Each row change of sg runs ShowLines, which fills SGDetail.
 * F3, "调用" or a double click on a data row runs Call, which checks the row, stores its id and
 * closes the window with result 1. The search text, date range, state, department and doctor each
 * run Search again when they change.
 */
#include "modules/inpatient/orders/doctor/prescription_calls.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/flow_params.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/sql/sql_values.h"
#include "core/text/text_utils.h"
#include "framework/dict_show_set.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/inpatient/registration/ward.h"
#include "platform/vcl/date_time.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

using qel::inpatient::RowId;

// Builds the layout in order: the tool bar, the conditions row, the two grids, then the hidden
// panel of advanced conditions. The event handlers are wired only after the widgets and their
// initial dates exist.
TfPrescriptionCalls::TfPrescriptionCalls(QWidget *parent) : TQelIhpFrom(parent)
{
    setObjectName(QStringLiteral("fPrescriptionCalls"));
    setWindowTitle(QStringLiteral("门诊划价调用"));
    resize(900, 600);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    ac_Call = new TQelAction(QStringLiteral("ac_Call"), QStringLiteral("调用"),
                             QKeySequence(Qt::Key_F3), this);
    ac_Set = new TQelAction(QStringLiteral("ac_Set"), QStringLiteral("设置"), QKeySequence(), this);
    SetComponentTag(ac_Set, kSetID);
    auto *bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    for (QAction *a : {static_cast<QAction *>(ac_Call), static_cast<QAction *>(act_Refresh),
                       static_cast<QAction *>(ac_Set), static_cast<QAction *>(act_Close)}) {
        auto *b = new QToolButton(bar);
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        barLayout->addWidget(b);
    }
    barLayout->addStretch(1);
    layout->addWidget(bar);

    auto *conds = new QWidget(this);
    auto *cl = new QHBoxLayout(conds);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->addWidget(new QLabel(QStringLiteral("处方类型:"), conds));
    lbType = new QLabel(conds);
    lbType->setObjectName(QStringLiteral("lbType"));
    cl->addWidget(lbType);
    cl->addWidget(new QLabel(QStringLiteral("检索："), conds));
    bteSearch = new TkivButtonedEdit(conds);
    bteSearch->setObjectName(QStringLiteral("bteSearch"));
    cl->addWidget(bteSearch, 1);
    btnAdvanced = new QToolButton(conds);
    btnAdvanced->setObjectName(QStringLiteral("btnAdvanced"));
    btnAdvanced->setText(QStringLiteral("..."));
    btnAdvanced->setToolTip(QStringLiteral("高级检索"));
    cl->addWidget(btnAdvanced);
    cl->addWidget(new QLabel(QStringLiteral("处方时间："), conds));
    dtStart = new TkivDateTimeEdit(conds);
    dtStart->setObjectName(QStringLiteral("dtStart"));
    dtStart->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    cl->addWidget(dtStart);
    cl->addWidget(new QLabel(QStringLiteral("至："), conds));
    dtEnd = new TkivDateTimeEdit(conds);
    dtEnd->setObjectName(QStringLiteral("dtEnd"));
    dtEnd->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    cl->addWidget(dtEnd);
    kivDateRange1 = new TkivDateRange(conds);
    kivDateRange1->setObjectName(QStringLiteral("kivDateRange1"));
    kivDateRange1->setQelFromDateEdit(dtStart);
    kivDateRange1->setQelToDateEdit(dtEnd);
    cl->addWidget(kivDateRange1);
    cl->addWidget(new QLabel(QStringLiteral("状态："), conds));
    cbbState = new QComboBox(conds);
    cbbState->setObjectName(QStringLiteral("cbbState"));
    cbbState->addItems(
        {QStringLiteral("已收费"), QStringLiteral("已作废"), QStringLiteral("未收费")});
    cl->addWidget(cbbState);
    layout->addWidget(conds);

    sg = new TkivInputGrid(this);
    sg->setObjectName(QStringLiteral("sg"));
    sg->setQelEdit(false);
    sg->setQelRowSelect(true);
    layout->addWidget(sg, 3);
    layout->addWidget(new QLabel(QStringLiteral("处方明细："), this));
    SGDetail = new TkivInputGrid(this);
    SGDetail->setObjectName(QStringLiteral("SGDetail"));
    SGDetail->setQelEdit(false);
    layout->addWidget(SGDetail, 2);

    // A floating panel inside the window, not in the layout: btnAdvanced shows and hides it. Its
    // "确定" hides it and searches; "取消" only hides it.
    pnSeachCon = new QWidget(this);
    pnSeachCon->setObjectName(QStringLiteral("pnSeachCon"));
    pnSeachCon->setAutoFillBackground(true);
    pnSeachCon->resize(280, 110);
    auto *pl = new QVBoxLayout(pnSeachCon);
    auto row = [this, pl](const QString &caption, const char *name) {
        auto *l = new QHBoxLayout;
        l->addWidget(new QLabel(caption, pnSeachCon));
        auto *e = new TkivButtonedEdit(pnSeachCon);
        e->setObjectName(QLatin1String(name));
        l->addWidget(e, 1);
        pl->addLayout(l);
        return e;
    };
    bteDept = row(QStringLiteral("科    室："), "bteDept");
    btedoc = row(QStringLiteral("医    生："), "btedoc");
    auto *bl = new QHBoxLayout;
    btnConOK = new QPushButton(QStringLiteral("确定"), pnSeachCon);
    btnConCancel = new QPushButton(QStringLiteral("取消"), pnSeachCon);
    bl->addWidget(btnConOK);
    bl->addWidget(btnConCancel);
    pl->addLayout(bl);
    pnSeachCon->hide();

    for (TkivInputGrid *g : {sg, SGDetail})
        g->Loaded();
    for (TkivButtonedEdit *e : {bteSearch, bteDept, btedoc})
        e->Loaded();
    kivDateRange1->Loaded();
    // Today, and the dates follow the range.
    kivDateRange1->ChangeIndex(0, true);
    // While the range writes both dates, m_ranging is set, so the dateChanged handlers neither
    // clear the preset nor search twice; Search runs once at the end.
    kivDateRange1->OnQelRangeChange = [this](QObject *, TDateTime, TDateTime) {
        m_ranging = true;
        dtStart->setDate(DateTimeToQDateTime(kivDateRange1->QelFromDate()).date());
        dtEnd->setDate(DateTimeToQDateTime(kivDateRange1->QelToDate()).date());
        m_ranging = false;
        Search();
    };
    // The range handler was assigned after ChangeIndex, so the first range is copied into the
    // edits here. The dateChanged connections come after this, so the copy does not trigger them.
    dtStart->setDate(DateTimeToQDateTime(kivDateRange1->QelFromDate()).date());
    dtEnd->setDate(DateTimeToQDateTime(kivDateRange1->QelToDate()).date());
    // Changing either date by hand drops the range's preset (index -1) and searches again.
    for (TkivDateTimeEdit *d : {dtStart, dtEnd})
        connect(d, &QDateTimeEdit::dateChanged, this, [this] {
            if (m_ranging)
                return;
            kivDateRange1->setCurrentIndex(-1); // a date set by hand is no preset
            Search();
        });
    // When the system parameter is "1", both Search and ShowLines pass the CanZYFee parameter.
    if (TqelParam *s = GetQelParam())
        m_sCanZYFee = s->getSysParam(qel::params::kSysInpatientFee);

    ac_Call->OnExecute = [this](QObject *) { Call(); };
    act_Refresh->OnExecute = [this](QObject *) { Search(); };
    // Opens the column setup of the grid that has focus: SGDetail when it holds focus, otherwise
    // sg. Each grid uses the same dictionary name that initFm opens it with.
    ac_Set->OnExecute = [this](QObject *) {
        if (SGDetail->hasFocus())
            ShowDictShowSet(SGDetail, QStringLiteral("处方收费明细"), this);
        else
            ShowDictShowSet(sg, QStringLiteral("fPrescriptionCalls"), this);
    };
    bteSearch->OnQelButtonClick = [this](QObject *, int, int, QString &, QString &, bool &) {
        Search();
    };
    bteSearch->OnQelDelayChange = [this](QObject *) { Search(); };
    connect(cbbState, &QComboBox::currentIndexChanged, this, [this](int) { Search(); });
    connect(btnAdvanced, &QToolButton::clicked, this, [this] {
        if (pnSeachCon->isVisible()) {
            pnSeachCon->hide();
            return;
        }
        // Places the panel just below btnAdvanced, 200 pixels to the left of its left edge, in the
        // window's coordinates.
        const QPoint at = btnAdvanced->mapTo(this, QPoint(-200, btnAdvanced->height()));
        pnSeachCon->move(at);
        pnSeachCon->show();
        pnSeachCon->raise();
        SetControlFocus(bteDept);
    });
    connect(btnConOK, &QPushButton::clicked, this, [this] {
        pnSeachCon->hide();
        Search();
    });
    connect(btnConCancel, &QPushButton::clicked, pnSeachCon, &QWidget::hide);
    // The doctor list depends on the department, so choosing a department clears the doctor before
    // searching.
    bteDept->OnQelSelected = [this](QObject *) {
        btedoc->InitValue(QString(), QString());
        Search();
    };
    btedoc->QelHideColCount = 1;
    btedoc->QelShowTitle = false;
    // The doctor lookup takes its rows from DoctorSql, using the text typed into the edit.
    btedoc->OnQelSetDataSQL = [this](QObject *, QString &sql) { sql = DoctorSql(btedoc->text()); };
    btedoc->OnQelSelected = [this](QObject *) { Search(); };
    sg->OnQelRowChange = [this](QObject *, int) { ShowLines(); };
    // The filter on sg's viewport sends double clicks to eventFilter.
    sg->viewport()->installEventFilter(this);
    FormCreate();
}

// Opens each grid's dictionary only on the first call; if either dictionary fails to open, the
// answer is false. It then resets the department and doctor. The Search here does nothing while
// the window is still hidden, so the first list comes from showEvent.
bool TfPrescriptionCalls::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelIhpFrom::initFm(iOpt, sValue, iPrivilegeID);
    if (!sg->IsDictLoaded() &&
        !sg->OpenDict(GetDataDictSQL(QStringLiteral("fPrescriptionCalls"), true)))
        return false;
    if (!SGDetail->IsDictLoaded() &&
        !SGDetail->OpenDict(GetDataDictSQL(QStringLiteral("处方收费明细"), true)))
        return false;
    pnSeachCon->hide();
    InitCodeLookupEdit(bteDept, QStringLiteral("btndept"), true);
    bteDept->InitValue(QString(), QString());
    btedoc->InitValue(QString(), QString());
    Search();
    return true;
}

// The outputs are cleared first, so a cancelled or failed call leaves recipeid and m_patientid
// empty. m_recipetype is set before initFm, because Search returns early while it is blank.
bool TfPrescriptionCalls::GetRecipeid(const QString &recipetype, const QString &recipetypeName,
                                      QString &recipeid, bool isGetPat)
{
    recipeid.clear();
    m_patientid.clear();
    m_Recipeid.clear();
    m_recipetype = recipetype;
    lbType->setText(recipetypeName);
    if (!initFm(0, QString(), int(kSetID)))
        return false;
    // Search does nothing while m_isLock is set, so the lock is cleared before the modal show.
    m_isLock = false;
    ShowModalDialog(this);
    if (!m_isOK)
        return false;
    recipeid = m_Recipeid;
    // The patient id comes from sg's current row, which is the row Call accepted.
    if (isGetPat)
        m_patientid = sg->GetValue(QStringLiteral("patientid"), QString(), sg->Row()).trimmed();
    return true;
}

// Only a show started by the program, not one from the window system, searches again. This makes
// each GetRecipeid start from a fresh list.
void TfPrescriptionCalls::showEvent(QShowEvent *e)
{
    TQelIhpFrom::showEvent(e);
    if (!e->spontaneous())
        Search();
}

// Builds the doctor lookup query. With a department id, the query keeps doctors of that
// department; without one, any doctor with an id. The id is put in as a number, so no text from
// the edit reaches the SQL there.
QString TfPrescriptionCalls::DoctorSql(const QString &typed) const
{
    const auto dept = RowId(bteDept->QelValue());
    QString sql = dept
                      ? QStringLiteral("select a.id,a.name from T_Bas_Personnel_Files a  left join "
                                       "T_Bas_user b on b.personnelfilesid=a.id  where a.state = 0 "
                                       "  and  b.socode in (2,4)    and a.deptid = ") +
                            QString::number(*dept)
                      : QStringLiteral("select a.id,a.name from  T_Bas_Personnel_Files   a   left "
                                       "join T_Bas_user b on b.personnelfilesid=a.id where a.state "
                                       "= 0   and  b.socode in (2,4) and  a.id is not null");
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return sql;
    // Typed text as data: quoted, its wildcards made literal.
    const QString like =
        SqlQuoted(QStringLiteral("%") + SqlLikeEscaped(text) + QStringLiteral("%"));
    return sql + QStringLiteral(" and (a.name like ") + like +
           QStringLiteral(" or a.pinyin like ") + like + QStringLiteral(" or a.wb like ") + like +
           QLatin1Char(')');
}

// Answers false when locked, hidden, without a type, without the template, or when the data did
// not open. Both grids are cleared before any query, so a failed search leaves them empty. A state
// index below zero is set to the first state before it is used.
bool TfPrescriptionCalls::Search()
{
    if (m_isLock || !isVisible() || m_recipetype.trimmed().isEmpty())
        return false;
    sg->ClearGrid(2);
    SGDetail->ClearGrid(2);
    if (cbbState->currentIndex() < 0)
        cbbState->setCurrentIndex(0);
    TqelParam *s = GetQelParam();
    if (!s || !s->setSqlAppCodeByID(QStringLiteral("fPrescriptionCalls_SG"), true))
        return false;
    TResSql *res = s->qelResSql();
    res->AddParam(QStringLiteral("sdate"), dtStart->date().toString(QStringLiteral("yyyy-MM-dd")),
                  qelStrQuoted);
    // edate is one day past the end date, so a single-day range gives sdate D and edate D+1.
    res->AddParam(QStringLiteral("edate"),
                  dtEnd->date().addDays(1).toString(QStringLiteral("yyyy-MM-dd")), qelStrQuoted);
    // Department, doctor and search text are passed only when set. Otherwise the template gets no
    // parameter of that name.
    if (const auto dept = RowId(bteDept->QelValue()))
        res->AddParam(QStringLiteral("deptid"), QString::number(*dept), qelStrQuoted);
    if (const auto doc = RowId(btedoc->QelValue()))
        res->AddParam(QStringLiteral("docid"), QString::number(*doc), qelStrQuoted);
    const QString text = bteSearch->text().trimmed();
    if (!text.isEmpty())
        res->AddParam(QStringLiteral("condition"), text, qelStrQuoted);
    res->AddParam(QStringLiteral("recipetype"), m_recipetype, qelStrQuoted);
    // "-1" when the session's m_cashiPri is set, "0" otherwise.
    res->AddParam(QStringLiteral("cashpriv"),
                  s->m_cashiPri ? QStringLiteral("-1") : QStringLiteral("0"), qelStrQuoted);
    // The state is the combo index: 0 "已收费", 1 "已作废", 2 "未收费".
    res->AddParam(QStringLiteral("state"), QString::number(cbbState->currentIndex()), qelStrQuoted);
    if (m_sCanZYFee.trimmed() == QLatin1String("1"))
        res->AddParam(QStringLiteral("CanZYFee"), QStringLiteral("1"), qelStrQuoted);
    const QString sql = res->getsql();
    if (sql.isEmpty() || !sg->OpenData(sql))
        return false;
    ShowLines();
    return true;
}

// Clears SGDetail first, so a row without an id, or a missing template, leaves the details empty
// rather than stale. The current type, state and CanZYFee are passed the same way as in Search.
void TfPrescriptionCalls::ShowLines()
{
    SGDetail->ClearGrid(2);
    const auto id = RowId(sg->GetValue(QStringLiteral("id"), QString(), sg->Row()));
    TqelParam *s = GetQelParam();
    if (!id || !s || !s->setSqlAppCodeByID(QStringLiteral("fPrescriptionCalls_SGDetail"), true))
        return;
    TResSql *res = s->qelResSql();
    res->AddParam(QStringLiteral("rrid"), QString::number(*id), qelStrQuoted);
    res->AddParam(QStringLiteral("recipetype"), m_recipetype, qelStrQuoted);
    res->AddParam(QStringLiteral("state"), QString::number(cbbState->currentIndex()), qelStrQuoted);
    if (m_sCanZYFee.trimmed() == QLatin1String("1"))
        res->AddParam(QStringLiteral("CanZYFee"), QStringLiteral("1"), qelStrQuoted);
    const QString sql = res->getsql();
    if (!sql.isEmpty())
        SGDetail->OpenData(sql);
}

// Row 0 is the grid's title row, so a data row is 1 or more and must carry an id.
void TfPrescriptionCalls::Call()
{
    const int row = sg->Row();
    const auto id = RowId(sg->GetValue(QStringLiteral("id"), QString(), row));
    if (row < 1 || !id) {
        ShowHintMessage(QStringLiteral("请选择处方"), true);
        return;
    }
    // The amount must be at least 0.001. A zero, negative or non-numeric rtamt parses below that
    // and is refused, and the window stays open.
    if (sg->GetValue(QStringLiteral("rtamt"), QString(), row).trimmed().toDouble() < 0.001) {
        ShowHintMessage(QStringLiteral("不能选择金额小于0的处方"), true);
        return;
    }
    // m_isOK is what GetRecipeid reads after the modal show to accept m_Recipeid.
    m_Recipeid = QString::number(*id);
    m_isOK = true;
    setModalResult(1);
}

bool TfPrescriptionCalls::eventFilter(QObject *watched, QEvent *e)
{
    // A double click on a data row calls it.
    if (watched == sg->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        const QPoint at = static_cast<QMouseEvent *>(e)->position().toPoint();
        int col = 0, row = 0;
        sg->MouseToCell(at.x(), at.y(), col, row);
        // Only rows from 1 up to, but not including, GetUseRowCount count. A double click on the
        // title or on empty space below the data passes on to the base filter.
        if (row >= 1 && row < sg->GetUseRowCount()) {
            Call();
            return true;
        }
    }
    return TQelIhpFrom::eventFilter(watched, e);
}
