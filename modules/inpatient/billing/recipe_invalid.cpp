/*
 * Voids one charge document for an inpatient after the operator gives a reason. initFm takes the
 * document id, reads the document through the "fmRecipeInvalid"/"recipe" template, loads the
 * patient summary into DG and the phrase list into SG; it fails with a hint when any of these
 * steps fails. Saving hands document, stay, mode and reason to VoidChargeDocument under the form's
 * event lock. Reason phrases come from a code list class: the memo's context menu shows them in a
 * floating panel whose double-clicked row is appended, or stores the current reason as a new
 * phrase.
 */
#include "modules/inpatient/billing/recipe_invalid.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/display_grid.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/sql_steps.h"
#include "modules/inpatient/billing/charge_lines.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/inpatient/registration/stay_summary.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"

#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace qel::inpatient;

namespace
{
// The code list class holding reason phrases, listed by loadPhrases and extended by SavePhrase.
const int kPhraseClass = 1098;

QLineEdit *readOnlyEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    return e;
}
} // namespace

TfmRecipeInvalid::TfmRecipeInvalid(QWidget *parent) : TfIhpBase(parent)
{
    setObjectName(QStringLiteral("fmRecipeInvalid"));
    setWindowTitle(QStringLiteral("处方作废"));
    auto *layout = new QVBoxLayout(pnlClient);
    auto *patient = new QGroupBox(QStringLiteral("病人信息："), pnlClient);
    auto *pl = new QVBoxLayout(patient);
    DG = new TQelDisplayGrid(patient);
    DG->setObjectName(QStringLiteral("DG"));
    DG->setqeliCols(3);
    DG->setqeliHideCount(9);
    DG->setQeliCaptionWidth(70);
    DG->setQeliValueWidth(110);
    DG->setMinimumHeight(90);
    pl->addWidget(DG);
    layout->addWidget(patient);
    auto *recipe = new QGroupBox(QStringLiteral("处方信息："), pnlClient);
    auto *form = new QFormLayout(recipe);
    edtCode = readOnlyEdit(recipe, "edtCode");
    edtAmt = readOnlyEdit(recipe, "edtAmt");
    edtType = readOnlyEdit(recipe, "edtType");
    edtDoc = readOnlyEdit(recipe, "edtDoc");
    edtChargor = readOnlyEdit(recipe, "edtChargor");
    edtTime = readOnlyEdit(recipe, "edtTime");
    form->addRow(QStringLiteral("处方单号："), edtCode);
    form->addRow(QStringLiteral("处方金额："), edtAmt);
    form->addRow(QStringLiteral("处方类型："), edtType);
    form->addRow(QStringLiteral("处方医生："), edtDoc);
    form->addRow(QStringLiteral("审 核 人："), edtChargor);
    form->addRow(QStringLiteral("审核时间："), edtTime);
    layout->addWidget(recipe);
    kivLabel2 = new QLabel(QStringLiteral("撤销原因："), pnlClient);
    kivLabel2->setObjectName(QStringLiteral("kivLabel2"));
    layout->addWidget(kivLabel2);
    redtMemo = new QPlainTextEdit(pnlClient);
    redtMemo->setObjectName(QStringLiteral("redtMemo"));
    // A custom menu so right-clicking the memo offers pm1 instead of the default edit menu.
    redtMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(redtMemo, 1);

    pm1 = new QMenu(this);
    pm1->setObjectName(QStringLiteral("pm1"));
    N2 = pm1->addAction(QStringLiteral("使用常用语"));
    N2->setObjectName(QStringLiteral("N2"));
    N1 = pm1->addAction(QStringLiteral("保存为常用语"));
    N1->setObjectName(QStringLiteral("N1"));
    connect(N2, &QAction::triggered, this, [this] { UsePhrases(); });
    connect(N1, &QAction::triggered, this, [this] { SavePhrase(); });
    connect(redtMemo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pm1->popup(redtMemo->mapToGlobal(p)); });

    // The phrase pop-up floats over the dialog under the document number.
    pnlLog = new QFrame(this);
    pnlLog->setObjectName(QStringLiteral("pnlLog"));
    pnlLog->setFrameShape(QFrame::Box);
    pnlLog->resize(260, 160);
    auto *ll = new QVBoxLayout(pnlLog);
    ll->setContentsMargins(1, 1, 1, 1);
    SG = new TkivInputGrid(pnlLog);
    SG->setObjectName(QStringLiteral("SG"));
    ll->addWidget(SG);
    pnlLog->hide();
    // Double-clicks on the grid's cells are caught in eventFilter to take a phrase.
    SG->viewport()->installEventFilter(this);

    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    // Reload does nothing on this dialog.
    ac_Reload->OnExecute = [](QObject *) {};
    FormCreate();
}

// String-keyed access to the two ids; an unknown name reads as empty and is ignored when set.
QString TfmRecipeInvalid::DialogValue(const QString &field) const
{
    if (field == QLatin1String("m_sAdvexeid"))
        return m_sAdvexeid;
    if (field == QLatin1String("m_sInid"))
        return m_sInid;
    return QString();
}

void TfmRecipeInvalid::SetDialogValue(const QString &field, const QString &value)
{
    if (field == QLatin1String("m_sAdvexeid"))
        m_sAdvexeid = value;
    else if (field == QLatin1String("m_sInid"))
        m_sInid = value;
}

bool TfmRecipeInvalid::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TfIhpBase::initFm(iOpt, sValue, iPrivilegeID);
    // Modes 2 and 3 switch the label to the void wording.
    if (iOpt == 2 || iOpt == 3) {
        setWindowTitle(QStringLiteral("处方作废"));
        kivLabel2->setText(QStringLiteral("作废原因："));
    }
    // The id must parse as an integer; its normalized text is what the template and the void call
    // receive.
    const auto doc = RowId(sValue);
    if (!doc) {
        ShowHintMessage(QStringLiteral("请选择处方"), true);
        return false;
    }
    m_sAdvexeid = QString::number(*doc);
    TADOQuery q;
    if (!qel::sql::OpenTemplate(this, QStringLiteral("fmRecipeInvalid"), QStringLiteral("recipe"),
                                {{QStringLiteral("advexeid"), m_sAdvexeid}}, q) ||
        q.IsEmpty()) {
        ShowHintMessage(QStringLiteral("获取处方信息出错"), true);
        return false;
    }
    // Dereferences the field directly, so every column named below must be in the template's
    // result.
    auto field = [&q](const char *name) {
        return q.FieldByName(QString::fromLatin1(name))->AsString();
    };
    m_sInid = field("inid");
    edtCode->setText(field("code"));
    Currency amount;
    Currency::tryParse(field("amount").trimmed(), amount);
    edtAmt->setText(MoneyText(amount));
    edtType->setText(field("Type"));
    edtDoc->setText(field("docname"));
    edtChargor->setText(field("chargor"));
    edtTime->setText(field("chargetime"));
    const auto inid = RowId(m_sInid);
    TADOQuery stay;
    // The stay id comes from the document row; an unparsable one fails with the same hint as a
    // failed summary load.
    if (!inid || !LoadStaySummary(this, DG, *inid, stay)) {
        ShowHintMessage(QStringLiteral("获取处方信息出错"), true);
        return false;
    }
    // A failed phrase load also fails initFm.
    return loadPhrases();
}

bool TfmRecipeInvalid::loadPhrases()
{
    // The dictionary opens only once, but the rows are reread on each call so phrases saved
    // meanwhile with state 0 appear.
    if (!SG->IsDictLoaded() && !SG->OpenDict(GetDataDictSQL(QStringLiteral("fUsedLog"), true)))
        return false;
    return SG->OpenData(QStringLiteral("select code,name from t_bas_code_detail where classid = ") +
                            QString::number(kPhraseClass) + QStringLiteral(" and state = 0"),
                        true);
}

void TfmRecipeInvalid::UsePhrases()
{
    if (!loadPhrases())
        return;
    // Just below the document number, mapped into dialog coordinates because the panel is a child
    // of the dialog.
    const QPoint at = edtCode->mapTo(this, QPoint(0, edtCode->height()));
    pnlLog->move(at);
    pnlLog->show();
    pnlLog->raise();
}

void TfmRecipeInvalid::TakePhrase(int row)
{
    // Refuses header rows and the -1 that MouseToCell leaves for a point outside every cell.
    if (row < SG->FixedRows() || row >= SG->RowCount())
        return;
    const QString phrase = SG->GetValue(QStringLiteral("name"), QString(), row);
    if (phrase.isEmpty())
        return;
    // Appended as a new paragraph; an empty phrase leaves the panel open.
    redtMemo->appendPlainText(phrase);
    pnlLog->hide();
}

void TfmRecipeInvalid::SavePhrase()
{
    const QString reason = redtMemo->toPlainText();
    if (reason.trimmed().isEmpty())
        return;
    // The code index refuses a code taken meanwhile: read the next one and try once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        TADOQuery q;
        // Codes are text: the largest by number, or "10" would sort below "9".
        if (!OpenSQL(QStringLiteral("select isnull(max(convert(int, code)),0)+1 code from "
                                    "t_bas_code_detail where classid = ") +
                         QString::number(kPhraseClass),
                     &q))
            return;
        // A code that does not parse ends the save with nothing written.
        const auto code = RowId(q.FieldByName(QStringLiteral("code"))->AsString());
        if (!code)
            return;
        TStringList sqls;
        // Stored with state 0 so loadPhrases lists it next time; the reason is cut to 100
        // characters.
        sqls.Add(QStringLiteral("insert into t_bas_code_detail(code, classid, name, type, state, "
                                "orderno) values (") +
                 SqlQuoted(QString::number(*code)) + QLatin1Char(',') +
                 QString::number(kPhraseClass) + QLatin1Char(',') + SqlQuoted(reason.left(100)) +
                 QStringLiteral(",1,0,100)"));
        // A failed insert loops once more with a freshly read code; after two failures the method
        // returns with no message of its own.
        if (TransSQL(sqls)) {
            ShowHintMessage(QStringLiteral("保存成功"));
            return;
        }
    }
}

void TfmRecipeInvalid::act_SaveExecute()
{
    // The enabled check and the event lock keep a disabled or already running save from voiding
    // twice.
    if (!act_Save->isEnabled())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return;
    // Mode 2 is passed as 2 and every other mode as 3; only a successful void sets m_isOK and
    // modal result 1.
    if (!VoidChargeDocument(this, m_sAdvexeid, m_sInid, m_iOpt == 2 ? 2 : 3,
                            redtMemo->toPlainText()))
        return;
    m_isOK = true;
    setModalResult(1);
}

bool TfmRecipeInvalid::eventFilter(QObject *watched, QEvent *event)
{
    // The double-click is turned into a row and consumed, so the grid does not handle it as well;
    // all other events go to the base class.
    if (watched == SG->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
        int col = -1, row = -1;
        SG->MouseToCell(p.x(), p.y(), col, row);
        TakePhrase(row);
        return true;
    }
    return TfIhpBase::eventFilter(watched, event);
}
