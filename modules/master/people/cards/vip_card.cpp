/*
 * Builds the member-card dialogs: a batch dialog that makes a run of numbered cards, and a
 * single-card dialog that adds or edits one card. TfVIPCardBase lays out the shared fields in
 * placeFields, which each constructor calls before FormCreate. It fills their lookups in
 * initControl, which initFm calls before any values are loaded. The batch save checks the input,
 * asks for confirmation, looks for existing numbers chunk by chunk and writes every insert in one
 * transaction. The single save builds one insert or update through TResSql and may then write the
 * number to a card through WriteCardFromWindow.
 */
#include "modules/master/people/cards/vip_card.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "core/session/flow_params.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/error_form.h"
#include "framework/form_ex.h"
#include "framework/sql_steps.h"
#include "modules/master/dictionaries/member_type_view.h"
#include "modules/master/people/cards/card_batch.h"
#include "modules/master/people/member_card.h"
#include "modules/master/people/widgets/card_connectors.h"
#include "modules/master/privilege_ids.h"
#include "modules/shared/baseforms/code_dialog.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "modules/shared/baseforms/read_card.h"
#include "modules/shared/guards/guarded_write.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/string_list.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolButton>

namespace rights = qel::master::rights;

using qel::people::cards::TBatchField;

namespace
{
// One format serves the date editors, the preview grid, the values sent to the database, and the
// reading of stored dates in initModify.
const char *const kVipDateFormat = "yyyy-MM-dd HH:mm:ss";

// The trimmed QelValue of a lookup edit; the saves write this, not the shown text, into the id
// columns.
QString vipCardValue(const TkivButtonedEdit *e) { return e->QelValue().trimmed(); }

// A 22 by 22 "..." button; callers place it two pixels to the right of the lookup it adds to.
QToolButton *vipCardAddButton(QWidget *parent, const char *name, int x, int y)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(QStringLiteral("..."));
    b->setGeometry(x, y, 22, 22);
    return b;
}

TkivComboEdit *vipCardCombo(QWidget *parent, const char *name, const QString &caption,
                            const QRect &r)
{
    auto *c = new TkivComboEdit(parent);
    c->setObjectName(QLatin1String(name));
    c->setQelLabelPosition(lpLeft);
    c->setQelCaption(caption);
    c->setQelLabelVisible(true);
    c->setGeometry(r);
    c->Loaded();
    return c;
}

TkivDateTimeEdit *vipCardDate(QWidget *parent, const char *name, const QString &caption,
                              const QRect &r)
{
    auto *d = new TkivDateTimeEdit(parent);
    d->setObjectName(QLatin1String(name));
    d->setQelLabelPosition(lpLeft);
    d->setQelCaption(caption);
    d->setQelLabelVisible(true);
    d->setDisplayFormat(QLatin1String(kVipDateFormat));
    d->setGeometry(r);
    d->Loaded();
    return d;
}

} // namespace

// ---- shared fields

TfVIPCardBase::TfVIPCardBase(QWidget *parent, qint64 tag) : TfInputBase(parent, tag) {}

// Lays out two columns at x 90 and 360, each 180 wide, with each row 32 below the last, starting
// from y. Every member it creates must exist before initControl, limitTypeChanged or the saves
// run.
void TfVIPCardBase::placeFields(int y)
{
    const int c1 = 90, c2 = 360, w = 180;
    BtnType = NewLookup("BtnType", QStringLiteral("会员类型："), QRect(c1, y, w, 22));
    BtnType->QelHideColCount = 1;
    BtnType->setQelNeeded(true);
    btnTypeAdd = vipCardAddButton(pnlClient, "btnTypeAdd", c1 + w + 2, y);
    SetComponentTag(btnTypeAdd, rights::kMemberTypeQuickAdd);
    cbbClassID = vipCardCombo(pnlClient, "cbbClassID", QStringLiteral("卡 分 类："),
                              QRect(c2, y, w, 22));
    // The caller fixes the class before the dialog shows and it stays as set; initControl keeps it
    // while reloading the list.
    cbbClassID->setEnabled(false);
    y += 32;
    edtCashmt = NewEdit("edtCashmt", QStringLiteral("赠送金额："), 10, QRect(c1, y, w, 22));
    // Accepts up to seven integer digits and two decimals.
    edtCashmt->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{0,7}(\\.\\d{0,2})?")), edtCashmt));
    chkSelfflag = new QCheckBox(QStringLiteral("本人使用"), pnlClient);
    chkSelfflag->setObjectName(QStringLiteral("chkSelfflag"));
    chkSelfflag->setGeometry(c2, y, 100, 22);
    chkLimitTime = new QCheckBox(QStringLiteral("限制有效期"), pnlClient);
    chkLimitTime->setObjectName(QStringLiteral("chkLimitTime"));
    chkLimitTime->setGeometry(c2 + 100, y, 100, 22);
    y += 32;
    dtStartdate = vipCardDate(pnlClient, "dtStartdate", QStringLiteral("起始日期："),
                              QRect(c1, y, w, 22));
    dtEnddate = vipCardDate(pnlClient, "dtEnddate", QStringLiteral("结束日期："),
                            QRect(c2, y, w, 22));
    y += 32;
    BtnSaleman = NewLookup("BtnSaleman", QStringLiteral("业 务 员："), QRect(c1, y, w, 22));
    btnSalemanAdd = vipCardAddButton(pnlClient, "btnSalemanAdd", c1 + w + 2, y);
    BtnArea = NewLookup("BtnArea", QStringLiteral("区　　域："), QRect(c2, y, w, 22));
    btnAreaAdd = vipCardAddButton(pnlClient, "btnAreaAdd", c2 + w + 2, y);
    y += 32;
    BtnOrganizer = NewLookup("BtnOrganizer", QStringLiteral("组 织 人："), QRect(c1, y, w, 22));
    btnOrganizerAdd = vipCardAddButton(pnlClient, "btnOrganizerAdd", c1 + w + 2, y);
    y += 32;
    cbelimitType = vipCardCombo(pnlClient, "cbelimitType", QStringLiteral("限制类型："),
                                QRect(c1, y, w, 22));
    // The values 0, 1 and 2 are the ones that limitTypeChanged, the saves and BatchInserts test
    // for.
    TStringList limits;
    limits.Add(QStringLiteral("不限=0"));
    limits.Add(QStringLiteral("限次数=1"));
    limits.Add(QStringLiteral("限金额=2"));
    cbelimitType->setQelValueList(limits);
    cbelimitType->setQelValue(QStringLiteral("0"));
    edtMaxDisAmt = NewEdit("edtMaxDisAmt", QStringLiteral("优惠限额："), 9, QRect(c2, y, w, 22));
    // The limit value stays disabled at 0 until limitTypeChanged sees type 1 or 2.
    edtMaxDisAmt->setValidator(new QIntValidator(0, 999999999, edtMaxDisAmt));
    edtMaxDisAmt->setText(QStringLiteral("0"));
    edtMaxDisAmt->setEnabled(false);
    SetComponentTag(btnSalemanAdd, rights::kSalesmanQuickAdd);
    SetComponentTag(btnAreaAdd, rights::kAreaQuickAdd);
    SetComponentTag(btnOrganizerAdd, rights::kMarketingQuickAdd);

    // A non-empty gift is rewritten through Gift() with two decimals, so "12.5" becomes "12.50";
    // text that does not parse is replaced by Gift()'s default.
    connect(edtCashmt, &QLineEdit::editingFinished, this, [this] {
        if (!edtCashmt->text().trimmed().isEmpty())
            edtCashmt->setText((Gift()).toFixed(2));
    });
    // The dates can be edited only while the validity box is ticked; otherwise the saves store
    // null or leave them out.
    connect(chkLimitTime, &QCheckBox::toggled, this, [this](bool on) {
        dtStartdate->setEnabled(on);
        dtEnddate->setEnabled(on);
    });
    connect(cbelimitType, &QComboBox::currentIndexChanged, this, [this] { limitTypeChanged(); });
    // Each quick-add opens the code dialog for the same class id that initControl uses for that
    // lookup (62, 64, 63), so the two must change together.
    connect(btnSalemanAdd, &QToolButton::clicked, this, [this] {
        addCode(BtnSaleman, QStringLiteral("62"), QStringLiteral("业务员"),
                rights::kSalesmanQuickAdd);
    });
    connect(btnAreaAdd, &QToolButton::clicked, this, [this] {
        addCode(BtnArea, QStringLiteral("64"), QStringLiteral("区域"), rights::kAreaQuickAdd);
    });
    connect(btnOrganizerAdd, &QToolButton::clicked, this, [this] {
        addCode(BtnOrganizer, QStringLiteral("63"), QStringLiteral("组织人"),
                rights::kMarketingQuickAdd);
    });
    // A newly added member type shows only after initControl rebuilds the type lookup.
    connect(btnTypeAdd, &QToolButton::clicked, this, [this] {
        auto settings = std::make_unique<TfMarketingStrategy>();
        qel::baseforms::ShowModalDialog(settings.get());
        initControl();
    });
    // The dates start disabled to match the unticked validity box, because toggled fires only on a
    // change.
    dtStartdate->setEnabled(false);
    dtEnddate->setEnabled(false);
}

// Opens the code dialog for one class. On OK it reloads the lookup's list so the new code is in
// it, then selects the code by its saved id and name. If setClassName fails or the dialog is
// cancelled, the lookup is left as it was.
void TfVIPCardBase::addCode(TkivButtonedEdit *edit, const QString &classId,
                            const QString &className, qint64 tag)
{
    auto dialog = std::make_unique<TfCode>(nullptr, tag);
    if (!dialog->setClassName(classId, className))
        return;
    qel::baseforms::ShowModalDialog(dialog.get());
    if (!dialog->m_isOK)
        return;
    InitCodeLookupEdit(edit, classId, true);
    qel::baseforms::SetLookupValue(edit, dialog->m_sOnlyid, dialog->SavedName());
}

QString TfVIPCardBase::CardClass() const { return cbbClassID->QelValue().trimmed(); }

// Text that does not parse, including empty text, gives a default-constructed Currency instead of
// an error.
Currency TfVIPCardBase::Gift() const
{
    Currency gift;
    if (!Currency::tryParse(edtCashmt->text().trimmed(), gift))
        gift = Currency();
    return gift;
}

// Limits are offered only when the flow parameter is 1 and the class is "1"; with no session they
// stay hidden.
bool TfVIPCardBase::LimitShown() const
{
    TqelParam *session = GetQelParam();
    return session && session->GetFlowParam(qel::params::kFlowCardDiscountLimit, 0) == 1 &&
           CardClass() == QLatin1String("1");
}

// Any change of type resets the value to 0 and labels the edit as a count for type 1 or as an
// amount otherwise. A caller that loads a stored value must set it after this call.
void TfVIPCardBase::limitTypeChanged()
{
    const QString type = cbelimitType->QelValue().trimmed();
    edtMaxDisAmt->setText(QStringLiteral("0"));
    edtMaxDisAmt->setEnabled(type == QLatin1String("1") || type == QLatin1String("2"));
    edtMaxDisAmt->setQelCaption(type == QLatin1String("1") ? QStringLiteral("优惠次数：")
                                                           : QStringLiteral("优惠限额："));
}

void TfVIPCardBase::initControl()
{
    // The caller chose the class before: it stays chosen.
    const QString cardClass = CardClass();
    // The class read before the reload is set again after it, so the choice survives the list
    // being reopened.
    cbbClassID->OpenData(QStringLiteral("select code,name from t_bas_code_detail where "
                                        "classid = 93 and state =0"),
                         false);
    cbbClassID->setQelValue(cardClass);
    InitCodeLookupEdit(BtnSaleman, QStringLiteral("62"), true);
    InitCodeLookupEdit(BtnArea, QStringLiteral("64"), true);
    InitCodeLookupEdit(BtnOrganizer, QStringLiteral("63"), true);
    TqelParam *session = GetQelParam();
    // The member types come from a stored query filtered by the current class, so this must run
    // after the class is set. When the query text is empty, no default type is selected.
    if (session && session->setSqlAppCode(QStringLiteral("cbb"), QStringLiteral("PatientMemberType"))) {
        session->qelResSql()->AddParam(QStringLiteral("cardclass"), CardClass(), qelStrQuoted);
        const QString sql = session->qelResSql()->getsql();
        BtnType->QelInputPara()->setQelFieldSQL(sql);
        BtnType->InitValue(QString(), QString());
        if (!sql.isEmpty())
            BtnType->SetDefaultValue();
    }
    // The limit controls are hidden unless LimitShown holds; the batch save then stores type 0.
    const bool limits = LimitShown();
    cbelimitType->setVisible(limits);
    edtMaxDisAmt->setVisible(limits);
    // The dates default to now and to one year on; initModify overwrites them with the stored
    // dates when those parse.
    const QDateTime now = QDateTime::currentDateTime();
    dtStartdate->setDateTime(now);
    dtEnddate->setDateTime(now.addDays(365));
}

// ---- batch

TfVIPCard::TfVIPCard(QWidget *parent, qint64 tag) : TfVIPCardBase(parent, tag)
{
    setObjectName(QStringLiteral("fVIPCard"));
    setWindowTitle(QStringLiteral("成批制卡"));
    resize(720, 560);
    edtCardno = NewEdit("edtCardno", QStringLiteral("卡 号 头："), 10, QRect(90, 10, 120, 22));
    edtStartCard = NewEdit("edtStartCard", QStringLiteral("起始序号："), 20, QRect(300, 10, 120, 22));
    edtEndCard = NewEdit("edtEndCard", QStringLiteral("结束序号："), 20, QRect(510, 10, 120, 22));
    for (TkivLabeledEdit *e : {edtCardno, edtStartCard, edtEndCard})
        e->setQelNeeded(true);
    // The sequence edits accept digits only, so a batch typed here never has a sign.
    for (TkivLabeledEdit *e : {edtStartCard, edtEndCard})
        e->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("\\d{0,20}")), e));
    placeFields(42);
    // The batch dialog offers no quick-add of member types.
    btnTypeAdd->hide();
    ac_Browse = new QAction(QStringLiteral("预览"), this);
    ac_Browse->setObjectName(QStringLiteral("ac_Browse"));
    btnBrowse = new QPushButton(QStringLiteral("预览"), pnlClient);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setGeometry(600, 202, 70, 24);
    auto *tabs = new QTabWidget(pnlClient);
    tabs->setGeometry(10, 232, 690, 250);
    auto *page = new QWidget();
    tabs->addTab(page, QStringLiteral("生成预览样式  "));
    lblSummary = new QLabel(page);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setGeometry(6, 2, 600, 20);
    sgBrowse = new TkivInputGrid(page);
    sgBrowse->setObjectName(QStringLiteral("sgBrowse"));
    sgBrowse->setQelEdit(false);
    sgBrowse->setQelRowSelect(true);
    sgBrowse->setGeometry(2, 24, 680, 196);
    sgBrowse->Loaded();
    // The button and the action share one handler.
    connect(btnBrowse, &QPushButton::clicked, this, [this] { ac_BrowseExecute(); });
    connect(ac_Browse, &QAction::triggered, this, [this] { ac_BrowseExecute(); });
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    FormCreate();
    LoadBackground();
}

// Reads BasParam/VIPBatchMax from the ini. Text that is not an integer, or a value of 1 or less,
// falls back to kDefaultBatchLimit: "500" allows 500 cards, while "1" allows 100000.
qint64 TfVIPCard::BatchLimit()
{
    TqelParam *session = GetQelParam();
    if (!session)
        return qel::people::cards::kDefaultBatchLimit;
    bool ok = false;
    const qint64 limit = session->qelIni()
                             ->readIni(QStringLiteral("BasParam"), QStringLiteral("VIPBatchMax"),
                                       QString::number(qel::people::cards::kDefaultBatchLimit))
                             .trimmed()
                             .toLongLong(&ok);
    return ok && limit > 1 ? limit : qel::people::cards::kDefaultBatchLimit;
}

// The batch dialog always adds, whatever iOpt says.
bool TfVIPCard::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    if (!TfInputBase::initFm(iOpt, sValue, iPrivilegeID))
        return false;
    m_iOpt = 1;
    m_iPrivilegeID = iPrivilegeID;
    SetCaptionMark(QStringLiteral("【增加】"));
    initControl();
    // startBatch leaves the grid at two rows, so the column dictionary is opened only the first
    // time.
    if (sgBrowse->RowCount() <= 1)
        sgBrowse->OpenDict(GetDataDictSQL(QStringLiteral("T_Bas_card_Browse"), true));
    startBatch();
    return true;
}

// Resets the inputs for a new batch but keeps the member type, the class and the other lookups.
// Where limits are hidden, the limit type goes back to 0.
void TfVIPCard::startBatch()
{
    for (TkivLabeledEdit *e : {edtCardno, edtStartCard, edtEndCard, edtCashmt})
        e->clear();
    lblSummary->clear();
    sgBrowse->ClearGrid(2);
    if (!LimitShown())
        cbelimitType->setQelValue(QStringLiteral("0"));
    SetControlFocus(edtCardno);
}

// Returns true when any check failed, after TEditErrors has marked each named editor.
bool TfVIPCard::CheckFMErr()
{
    qel::baseforms::TEditErrors errors(this, {edtCardno, edtStartCard, edtEndCard, BtnType});
    const QList<qel::people::cards::TBatchError> found = qel::people::cards::CheckBatch(
        edtCardno->text(), edtStartCard->text(), edtEndCard->text(),
        BtnType->text().trimmed().isEmpty() ? QString() : vipCardValue(BtnType), BatchLimit());
    for (const auto &e : found) {
        QWidget *editor = e.field == TBatchField::Prefix ? static_cast<QWidget *>(edtCardno)
                          : e.field == TBatchField::Start ? static_cast<QWidget *>(edtStartCard)
                          : e.field == TBatchField::End   ? static_cast<QWidget *>(edtEndCard)
                                                          : static_cast<QWidget *>(BtnType);
        errors.Add(editor, e.text);
    }
    const bool wrong = errors.Finish();
    // A wrong length is mended on the start number.
    if (found.size() == 1 && found.first().text == QStringLiteral("结束序号不能大于开始序号长度"))
        SetControlFocus(edtStartCard);
    return wrong;
}

// Fills the preview with the summary and a few sample rows; row 0 of the grid is left for the
// header.
void TfVIPCard::ac_BrowseExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Browse);
    if (lock.Skipped())
        return;
    if (CheckFMErr()) {
        ShowFormErrors(QString());
        return;
    }
    const QString prefix = edtCardno->text(), start = edtStartCard->text(),
                  end = edtEndCard->text();
    const qint64 n = qel::people::cards::BatchCount(start, end);
    lblSummary->setText(qel::people::cards::BatchSummary(n, Gift()));
    // Batches of up to 11 cards are shown in full, while larger ones show only their first 10: 11
    // cards give 11 rows, 12 cards give 10.
    const int shown = int(n <= 11 ? n : 10);
    sgBrowse->ClearGrid(shown + 1);
    const QString gift = (Gift()).toFixed(2);
    // The dates are shown whether or not the validity box is ticked.
    const QString from = dtStartdate->dateTime().toString(QLatin1String(kVipDateFormat));
    const QString to = dtEnddate->dateTime().toString(QLatin1String(kVipDateFormat));
    for (int i = 0; i < shown; ++i) {
        const int row = i + 1;
        sgBrowse->SetValue(QStringLiteral("cardno"),
                           qel::people::cards::BatchNumber(prefix, start, end, i), row);
        sgBrowse->SetValue(QStringLiteral("typename"), BtnType->text(), row);
        sgBrowse->SetValue(QStringLiteral("disamt"), gift, row);
        sgBrowse->SetValue(QStringLiteral("startdate"), from, row);
        sgBrowse->SetValue(QStringLiteral("enddate"), to, row);
        sgBrowse->SetValue(QStringLiteral("saleman"), BtnSaleman->text(), row);
        sgBrowse->SetValue(QStringLiteral("area"), BtnArea->text(), row);
        sgBrowse->SetValue(QStringLiteral("organizer"), BtnOrganizer->text(), row);
        sgBrowse->SetValue(QStringLiteral("selfflag"),
                           chkSelfflag->isChecked() ? QStringLiteral("是") : QStringLiteral("否"),
                           row);
    }
}

// Lists every number found in the error form, which is shown modally.
void TfVIPCard::showDuplicates(const QStringList &numbers)
{
    TfError *f = GetErrorForm();
    f->setWindowTitle(QStringLiteral("提示"));
    f->clearLog(TfError::BriefError)
        ->addLog(QStringLiteral("成批发卡重复列表:") + numbers.join(QLatin1Char(',')), QString());
    f->qelShowModal(wsNormal);
}

// Runs the checks and asks for confirmation with the summary. It refuses the batch if any number
// already exists in the class, and does so before anything is written.
bool TfVIPCard::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    if (CheckFMErr()) {
        ShowFormErrors(QString());
        return false;
    }
    TAppPara *para = GetAppPara();
    TqelParam *session = GetQelParam();
    if (!para || !session)
        return false;
    const QString prefix = edtCardno->text(), start = edtStartCard->text(),
                  end = edtEndCard->text();
    const qint64 n = qel::people::cards::BatchCount(start, end);
    if (para->qelMessageBox(qel::people::cards::BatchSummary(n, Gift()),
                            MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    const QString cardClass = CardClass();
    // Built with the same limit that CheckFMErr used, so a batch that passed the checks gives its
    // full list.
    const QStringList numbers = qel::people::cards::BatchNumbers(prefix, start, end, BatchLimit());
    // Every chunk is checked before anything is written; a query that fails stops the batch.
    const auto duplicates = [&](QStringList &found) {
        for (qsizetype at = 0; at < numbers.size(); at += qel::people::cards::kChunkSize) {
            TADOQuery q;
            // The chunks of kChunkSize match those of BatchInserts, so each query's in list holds
            // at most 500 numbers.
            if (!OpenSQL(qel::people::cards::DuplicateCheckSql(
                             cardClass, numbers.mid(at, qel::people::cards::kChunkSize)),
                         &q))
                return false;
            for (q.First(); !q.Eof(); q.Next())
                found << q.FieldByName(QStringLiteral("cardno"))->AsString().trimmed();
        }
        return true;
    };
    QStringList found;
    if (!duplicates(found))
        return false;
    if (!found.isEmpty()) {
        showDuplicates(found);
        return false;
    }
    qel::people::cards::TCardValues v;
    v.typeId = vipCardValue(BtnType);
    v.gift = Gift();
    v.salemanId = vipCardValue(BtnSaleman);
    v.areaId = vipCardValue(BtnArea);
    v.organizerId = vipCardValue(BtnOrganizer);
    v.opterId = session->m_opterID;
    // One key serves the whole batch and is stored as groupno on every card.
    v.groupNo = QString::number(para->GetKeyID());
    v.cardClass = cardClass;
    v.selfFlag = chkSelfflag->isChecked();
    v.validity = chkLimitTime->isChecked();
    v.startDate = dtStartdate->dateTime().toString(QLatin1String(kVipDateFormat));
    v.endDate = dtEnddate->dateTime().toString(QLatin1String(kVipDateFormat));
    // Type 0 is stored when limits are hidden, whatever the hidden combo holds; text that is not
    // an integer also gives 0.
    v.limitType = LimitShown() ? cbelimitType->QelValue().trimmed().toInt() : 0;
    // Text that does not parse gives 0.
    v.limitValue = edtMaxDisAmt->text().trimmed().toLongLong();
    const QStringList inserts = qel::people::cards::BatchInserts(numbers, v);
    // An empty list means the type or the key is not an integer, or there are no numbers; nothing
    // is written.
    if (inserts.isEmpty())
        return false;
    TStringList sqls;
    for (const QString &s : inserts)
        sqls.Add(s);
    if (!TransSQL(sqls)) {
        // A batch made elsewhere meanwhile hit the unique number: say which, as the check does.
        found.clear();
        // The list is shown only when the re-check succeeds and finds numbers; otherwise the save
        // fails without one.
        if (duplicates(found) && !found.isEmpty())
            showDuplicates(found);
        return false;
    }
    // The batch is logged under its prefix, with 0 as for an add.
    SetLogByDB(BaseCaption() + QLatin1Char(':') + prefix, QStringLiteral("0"));
    ShowHintMessage(QStringLiteral("增加成功"), false, 1500);
    m_isOK = true;
    // Continuing clears the numbers and the gift for the next batch but keeps the shared choices.
    if (ContinueAfterSave())
        startBatch();
    return true;
}

// ---- single card

TfVIPSingleCard::TfVIPSingleCard(QWidget *parent, qint64 tag) : TfVIPCardBase(parent, tag)
{
    setObjectName(QStringLiteral("fVIPSingleCard"));
    setWindowTitle(QStringLiteral("单卡制作"));
    resize(640, 330);
    edtCardno = NewEdit("edtCardno", QStringLiteral("卡　　号："), 20, QRect(90, 10, 180, 22));
    edtCardno->setQelNeeded(true);
    chkWriteCard = new QCheckBox(QStringLiteral("是否写卡"), pnlClient);
    chkWriteCard->setObjectName(QStringLiteral("chkWriteCard"));
    chkWriteCard->setGeometry(360, 10, 100, 22);
    placeFields(42);
    // The choice is saved to BasParam/VIPWriteCard on each click; initFm reads it back with on as
    // the default.
    connect(chkWriteCard, &QCheckBox::clicked, this, [](bool on) {
        if (TqelParam *session = GetQelParam())
            session->qelIni()->writeIni(QStringLiteral("BasParam"), QStringLiteral("VIPWriteCard"),
                                        on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    // Reload re-reads the row named by the bound grid's current id; m_isNoErr records whether that
    // load succeeded.
    ac_Reload->OnExecute = [this](QObject *) {
        TkivInputGrid *sg = BoundGrid();
        if (!sg)
            return;
        m_isNoErr = initModify(sg->GetValue(QStringLiteral("id")).trimmed());
    };
    FormCreate();
    LoadBackground();
}

// iOpt 2 edits the row whose id is sValue; any other value adds a card.
bool TfVIPSingleCard::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    if (!TfInputBase::initFm(iOpt, sValue, iPrivilegeID))
        return false;
    m_iPrivilegeID = iPrivilegeID;
    initControl();
    TqelParam *session = GetQelParam();
    const QString write = session ? session->qelIni()->readIni(QStringLiteral("BasParam"),
                                                               QStringLiteral("VIPWriteCard"),
                                                               QStringLiteral("1"))
                                  : QStringLiteral("1");
    chkWriteCard->setChecked(write.trimmed() == QLatin1String("1"));
    return iOpt == 2 ? initModify(sValue) : initAdd();
}

// Also clears the loaded number, so an add is never taken for a renumbering. The gift can be
// edited only here.
bool TfVIPSingleCard::initAdd()
{
    m_iOpt = 1;
    m_sInitValues.clear();
    m_sLoadedCardNo.clear();
    SetCaptionMark(QStringLiteral("【增加】"));
    edtCardno->clear();
    edtCashmt->clear();
    edtCashmt->setEnabled(true);
    cbelimitType->setQelValue(QStringLiteral("0"));
    SetControlFocus(edtCardno);
    return true;
}

// Loads one card into the editors by id. An id that is not an integer returns false before the
// mode changes. After that, m_sInitValues holds the id as a plain number, the form in which it is
// later joined into the where clauses of the check and the save.
bool TfVIPSingleCard::initModify(const QString &sId)
{
    const std::optional<qint64> id = qel::guards::RowId(sId);
    if (!id)
        return false;
    m_iOpt = 2;
    m_sInitValues = QString::number(*id);
    SetCaptionMark(QStringLiteral("【修改】"));
    TqelParam *session = GetQelParam();
    if (!session || !session->setSqlAppCode(QStringLiteral("fm"), QStringLiteral("fBasCard")))
        return false;
    session->qelResSql()->AddParam(QStringLiteral("id"), m_sInitValues, qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    TADOQuery q;
    if (sql.isEmpty() || !OpenSQL(sql, &q) || q.IsEmpty())
        return false;
    // The number as loaded, which the save compares against to detect a renumbering.
    m_sLoadedCardNo = qel::sql::FieldText(q, "cardno");
    edtCardno->setText(m_sLoadedCardNo);
    const QString type = qel::sql::FieldText(q, "typeid");
    if (!type.isEmpty())
        qel::baseforms::SetLookupValue(BtnType, type, qel::sql::FieldText(q, "typename"));
    Currency gift;
    Currency::tryParse(qel::sql::FieldText(q, "disamt"), gift);
    edtCashmt->setText(gift.toFixed(2));
    // The money columns are not the edit's: the gift stays as made.
    edtCashmt->setEnabled(false);
    const bool limited = qel::sql::FieldText(q, "validity") == QLatin1String("1");
    chkLimitTime->setChecked(limited);
    // Stored values are cut to 19 characters, dropping any fraction of a second, before they are
    // matched against the dialog format. Text that still fails is tried as ISO 8601, and a date
    // that fails both keeps initControl's default.
    const auto date = [](const QString &text) {
        QDateTime d = QDateTime::fromString(text.left(19), QLatin1String(kVipDateFormat));
        return d.isValid() ? d : QDateTime::fromString(text, Qt::ISODate);
    };
    const QDateTime from = date(qel::sql::FieldText(q, "startdate"));
    const QDateTime to = date(qel::sql::FieldText(q, "enddate"));
    if (from.isValid())
        dtStartdate->setDateTime(from);
    if (to.isValid())
        dtEnddate->setDateTime(to);
    chkSelfflag->setChecked(qel::sql::FieldText(q, "selfflag") == QLatin1String("1"));
    const std::pair<TkivButtonedEdit *, const char *> codes[] = {
        {BtnSaleman, "salemanid"}, {BtnArea, "areaid"}, {BtnOrganizer, "organizerid"}};
    for (const auto &[e, column] : codes) {
        const QString v = qel::sql::FieldText(q, column);
        // An empty column clears the lookup instead of keeping a value from an earlier row.
        if (v.isEmpty())
            e->InitValue(QString(), QString());
        else
            qel::baseforms::SetLookupValue(e, v);
    }
    QString limitType = qel::sql::FieldText(q, "limitType");
    if (limitType.isEmpty())
        limitType = QStringLiteral("0");
    cbelimitType->setQelValue(limitType);
    // Called before the stored limit is set, because it resets the edit to 0; type 1 then shows
    // MaxDisTimeS and type 2 shows MaxDisAmt.
    limitTypeChanged();
    edtMaxDisAmt->setText(limitType == QLatin1String("1")   ? qel::sql::FieldText(q, "MaxDisTimeS")
                          : limitType == QLatin1String("2") ? qel::sql::FieldText(q, "MaxDisAmt")
                                                            : QStringLiteral("0"));
    return true;
}

// Checks that the number and the type are filled and that no other card of this class has the same
// number; in edit mode the card's own row is left out by its id.
bool TfVIPSingleCard::CheckFMErr()
{
    qel::baseforms::TEditErrors errors(this, {edtCardno, BtnType});
    const QString card = edtCardno->text().trimmed();
    if (card.isEmpty())
        errors.Add(edtCardno, QStringLiteral("会员卡不可为空"));
    if (BtnType->text().trimmed().isEmpty() || vipCardValue(BtnType).isEmpty())
        errors.Add(BtnType, QStringLiteral("会员卡类型不可为空"));
    if (!card.isEmpty()) {
        QString sql = QStringLiteral("select count(*) count from T_Bas_Card where  cardclassid=") +
                      SqlQuoted(CardClass()) + QStringLiteral(" and cardno = ") + SqlQuoted(card);
        if (m_iOpt == 2)
            sql += QStringLiteral(" and id <>") + m_sInitValues;
        // An unreadable count counts as taken.
        if (qel::baseforms::CountOf(this, sql) != 0)
            errors.Add(edtCardno, QStringLiteral("卡号已存在"));
    }
    return errors.Finish();
}

// Builds one insert or update with TResSql and runs it in a transaction with its follow-up
// statements. It then logs the save, fetches the new id after an add and writes the card when
// asked to.
bool TfVIPSingleCard::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    if (CheckFMErr()) {
        ShowFormErrors(QString());
        return false;
    }
    TAppPara *para = GetAppPara();
    TqelParam *session = GetQelParam();
    // The type must read as a row id; otherwise nothing is saved.
    const std::optional<qint64> type = qel::guards::RowId(vipCardValue(BtnType));
    if (!para || !session || !type)
        return false;
    const bool adding = m_iOpt != 2;
    const QString card = edtCardno->text().trimmed();
    const QString key = QString::number(para->GetKeyID());
    // A renumbering is an edit whose number differs from the one loaded.
    const bool renumbered = !adding && card != m_sLoadedCardNo;
    TResSql res;
    // A card issued while the dialog was open keeps its number.
    res.setTable(QStringLiteral("T_Bas_Card"),
                 QStringLiteral(" id = ") + m_sInitValues +
                     (renumbered ? QStringLiteral(" and state = 0") : QString()),
                 true);
    // Empty values are not added, so the statement leaves those columns out; in an update they
    // keep what the row holds.
    const auto put = [&res](const char *column, const QString &value) {
        if (!value.isEmpty())
            res.AddParam(QString::fromLatin1(column), value, qelStrQuoted);
    };
    put("cardno", card);
    put("typeid", QString::number(*type));
    put("salemanid", vipCardValue(BtnSaleman));
    put("areaid", vipCardValue(BtnArea));
    put("organizerid", vipCardValue(BtnOrganizer));
    put("opterid", session->m_opterID);
    put("CardClassID", CardClass());
    put("selfflag", chkSelfflag->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    const bool limited = chkLimitTime->isChecked();
    put("validity", limited ? QStringLiteral("1") : QStringLiteral("0"));
    if (limited) {
        put("startdate", dtStartdate->dateTime().toString(QLatin1String(kVipDateFormat)));
        put("enddate", dtEnddate->dateTime().toString(QLatin1String(kVipDateFormat)));
    } else {
        // A bare null, not a quoted string, clears the dates when no validity period is set.
        res.AddParam(QStringLiteral("startdate"), QStringLiteral("null"), qelStrBare);
        res.AddParam(QStringLiteral("enddate"), QStringLiteral("null"), qelStrBare);
    }
    const QString limitType = cbelimitType->QelValue().trimmed().isEmpty()
                                  ? QStringLiteral("0")
                                  : cbelimitType->QelValue().trimmed();
    put("limitType", limitType);
    // Passing the text through toLongLong and back stores any text that is not a number as 0.
    const QString limit = QString::number(edtMaxDisAmt->text().trimmed().toLongLong());
    if (limitType == QLatin1String("1"))
        put("MaxDisTimeS", limit);
    else if (limitType == QLatin1String("2"))
        put("MaxDisAmt", limit);
    TStringList sqls;
    // The money columns and the batch key are written only on insert; an edit leaves amount,
    // disamt, cashmt and groupno as they were made.
    if (adding) {
        const QString gift = Gift().toString();
        put("amount", gift);
        put("disamt", gift);
        put("cashmt", QStringLiteral("0"));
        put("groupno", key);
        sqls.Add(res.getInsert(false));
    } else {
        sqls.Add(res.getUpdate(false));
        // Only a renumbering adds RowsGuardStatement, with 1 and its message, alongside the state
        // = 0 condition above.
        if (renumbered)
            sqls.Add(qel::guards::RowsGuardStatement(
                1, QStringLiteral("该卡已发行，卡号不能修改")));
        // Appended on every edit and keyed by the number as saved.
        sqls.Add(qel::people::CardTypeToPatientStatement(card));
    }
    // An empty statement from any builder stops the save before anything is sent.
    for (int i = 0; i < sqls.Count(); ++i)
        if (sqls[i].isEmpty())
            return false;
    if (!TransSQL(sqls))
        return false;
    SetLogByDB(BaseCaption() + QLatin1Char(':') + card,
               adding ? QStringLiteral("0") : m_sInitValues);
    ShowHintMessage(adding ? QStringLiteral("增加成功") : QStringLiteral("修改成功"), false, 1500);
    if (adding) {
        // The new id is the highest one with this number and batch key, read after the commit; a
        // failed read leaves m_sOnlyid unchanged.
        TADOQuery q;
        if (OpenSQL(QStringLiteral("select max(id)id from T_Bas_Card where Cardno = ") +
                        SqlQuoted(card) + QStringLiteral(" and groupno = ") + SqlQuoted(key),
                    &q) &&
            !q.IsEmpty())
            m_sOnlyid = qel::sql::FieldText(q, "id");
    }
    // A later save from the same dialog then compares against the number just written.
    m_sLoadedCardNo = card;
    m_isOK = true;
    if (chkWriteCard->isChecked())
        writeCard();
    // After an add the form is cleared for the next card; after an edit the values stay in place.
    if (ContinueAfterSave()) {
        if (adding)
            initAdd();
        SetControlFocus(edtCardno);
    }
    return true;
}

// Asks before overwriting, naming the number read from the card, and passes an empty patient id.
void TfVIPSingleCard::writeCard()
{
    TAppPara *para = GetAppPara();
    const auto ask = [para](const QString &readCard, const QString &) {
        return para && para->qelMessageBox(QStringLiteral("确定要把IC卡号【") + readCard +
                                               QStringLiteral("】该患者信息重写？"),
                                           MB_YESNO | MB_ICONQUESTION) == IDYES;
    };
    qel::people::WriteCardFromWindow(this, QString(), edtCardno->text(), OnCardReader, ask);
}

// Writes a card number through a reader. It returns silently when ReaderCanWrite is false and
// shows a hint when the number is empty. It uses the supplied reader, or, when none is given or
// the supplier returns null, a reader made here and destroyed on return. A success hint appears
// only for TCardWrite::Written; other results show nothing here.
void qel::people::WriteCardFromWindow(
    TQelForm *form, const QString &patientId, const QString &cardNo,
    const std::function<TfReadCard *()> &cardReader,
    const std::function<bool(const QString &readCard, const QString &readPatient)> &ask)
{
    if (!ReaderCanWrite())
        return;
    const QString card = cardNo.trimmed();
    if (card.isEmpty()) {
        form->ShowHintMessage(QStringLiteral("写卡失败！卡号不能为空！"), false, 1500);
        return;
    }
    std::unique_ptr<TfReadCard> own;
    TfReadCard *reader = cardReader ? cardReader() : nullptr;
    if (!reader) {
        own = std::make_unique<TfReadCard>();
        reader = own.get();
    }
    if (WriteMemberCard(patientId, card, reader, ask) == TCardWrite::Written)
        form->ShowHintMessage(QStringLiteral("写入成功"), false, 1500);
}
