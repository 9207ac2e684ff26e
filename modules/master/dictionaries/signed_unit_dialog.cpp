/*
 * Adds or modifies a contract unit and its contacts on two pages. The first page holds the unit's
 * fields and one main contact; the second holds a grid of further contacts. A save passes the
 * unit's values and a statement builder to `SaveWithChildren`; the builder writes the contacts
 * again in full under the unit's id. While typing, the bank account is split into groups of four
 * by blanks.
 */
#include "modules/master/dictionaries/signed_unit_dialog.h"

#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "core/sql/res_sql.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/shared/baseforms/dialog_fields.h"
#include "modules/master/dictionaries/supplier_dialog.h"

#include <QKeyEvent>
#include <QTabWidget>

using qel::baseforms::CountOf;
using qel::baseforms::FillInitials;

TfSigndeUnit::TfSigndeUnit(QWidget *parent, qint64 tag) : TfDictDialog(parent, tag)
{
    setObjectName(QStringLiteral("fSigndeUnit"));
    setWindowTitle(QStringLiteral("签约单位"));
    resize(640, 420);
    pcMain =
        qel::master::NewRecordPages(pnlClient, QStringLiteral("基本信息  "), &tsInfo, &tsLinkman);

    // Two columns at x 90 and 390, with rows 34 pixels apart from y 12. For example, `at(1, 2)`
    // gives (390, 80, 200, 22).
    const auto at = [](int col, int row) {
        return QRect(col == 0 ? 90 : 390, 12 + row * 34, 200, 22);
    };
    edtCode = NewEditOn(tsInfo, "edtCode", QStringLiteral("编　　号："), 0, at(0, 0));
    edtCode->setQelNeeded(true);
    edtName = NewEditOn(tsInfo, "edtName", QStringLiteral("单位名称："), 50, at(1, 0));
    edtName->setQelNeeded(true);
    edtScode = NewEditOn(tsInfo, "edtScode", QStringLiteral("简　　码："), 1, at(0, 1));
    edtOrderNo = NewEditOn(tsInfo, "edtOrderNo", QStringLiteral("排 序 号："), 2, at(1, 1));
    edtAddress = NewEditOn(tsInfo, "edtAddress", QStringLiteral("地　　址："), 50, at(0, 2));
    edtEmail = NewEditOn(tsInfo, "edtEmail", QStringLiteral("电子邮件："), 25, at(1, 2));
    edtBank = NewEditOn(tsInfo, "edtBank", QStringLiteral("开户银行："), 25, at(0, 3));
    edtAccount = NewEditOn(tsInfo, "edtAccount", QStringLiteral("银行账号："), 23, at(1, 3));
    edtLinkName = NewEditOn(tsInfo, "edtLinkName", QStringLiteral("联 系 人："), 25, at(0, 4));
    edtLinkPhone = NewEditOn(tsInfo, "edtLinkPhone", QStringLiteral("联系电话："), 30, at(1, 4));
    edtLinkJob = NewEditOn(tsInfo, "edtLinkJob", QStringLiteral("职　　务："), 25, at(0, 5));
    edtLinkMmo = NewEditOn(tsInfo, "edtLinkMmo", QStringLiteral("联系备注："), 60, at(1, 5));
    edtPinYin = NewEditOn(tsInfo, "edtPinYin", QStringLiteral("拼　　音："), 50, at(0, 6));
    edtWB = NewEditOn(tsInfo, "edtWB", QStringLiteral("五　　笔："), 50, at(1, 6));
    edtMemo = NewEditOn(tsInfo, "edtMemo", QStringLiteral("说　　明："), 60, at(0, 7));
    // The memo spans both columns.
    edtMemo->setGeometry(90, 12 + 7 * 34, 500, 22);
    SG = qel::master::NewContactGrid(this, tsLinkman, QStringLiteral("T_Bas_Signed_Unit_linkman"));
    SG->setGeometry(4, 4, 610, 260);
    // Enter in the last used row adds a row, so the grid grows as contacts are typed.
    SG->OnQelEditEnter = [this](QObject *, QWidget *) {
        if (SG->EditorRow() == SG->GetUseRowCount() - 1)
            SG->InsertRow(-2);
    };

    connect(edtName, &QLineEdit::textChanged, this,
            [this] { FillInitials(edtName, edtPinYin, edtWB); });
    // Connected to `textEdited`, which fires only on user edits, so the `setText` inside does not
    // call the handler again; the cursor then moves to the end.
    connect(edtAccount, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString grouped = GroupAccount(text);
        if (grouped != text) {
            edtAccount->setText(grouped);
            edtAccount->setCursorPosition(int(grouped.size()));
        }
    });
    edtAccount->installEventFilter(this);
    act_Save->OnExecute = [this](QObject *) { FunSave(); };
    FormCreate();
}

// Adds a blank after 4, 9, 14 or 19 trimmed characters unless one is already there. So "1234"
// becomes "1234 " and "1234 5678" becomes "1234 5678 "; pasted text of other lengths stays as it
// is.
QString TfSigndeUnit::GroupAccount(const QString &text)
{
    const qsizetype n = text.trimmed().size();
    if ((n == 4 || n == 9 || n == 14 || n == 19) && !text.endsWith(QLatin1Char(' ')))
        return text + QLatin1Char(' ');
    return text;
}

// With "1234 " the cursor is moved to 4 before the key is handled, so the 4 is deleted. The key
// still goes on to the base filter.
bool TfSigndeUnit::eventFilter(QObject *watched, QEvent *e)
{
    // Backspace removes the last character typed, not the group's blank.
    if (watched == edtAccount && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(e)->key() == Qt::Key_Backspace)
        edtAccount->setCursorPosition(int(edtAccount->text().trimmed().size()));
    return TfDictDialog::eventFilter(watched, e);
}

void TfSigndeUnit::initControl()
{
    // Each time the dialog opens it shows the first page with an empty contact grid.
    pcMain->setCurrentIndex(0);
    qel::master::ClearContactGrid(SG);
}

void TfSigndeUnit::initAdd()
{
    BeginAdd();
    pcMain->setCurrentIndex(0);
    edtCode->setText(ProposeCode());
    for (TkivLabeledEdit *e :
         {edtName, edtScode, edtAddress, edtAccount, edtBank, edtEmail, edtOrderNo, edtPinYin,
          edtWB, edtMemo, edtLinkName, edtLinkPhone, edtLinkJob, edtLinkMmo})
        e->clear();
    qel::master::ClearContactGrid(SG);
}

bool TfSigndeUnit::initModify(const QString &sId)
{
    if (!OpenModifyRow(sId, QStringLiteral("fSignedUnitView")))
        return false;
    TDM *dm = GetDM();
    const auto field = [dm](const char *name) {
        return dm->getFieldByName(QString::fromLatin1(name));
    };
    edtCode->setText(field("code"));
    edtName->setText(field("name"));
    edtScode->setText(field("scode"));
    edtAddress->setText(field("address"));
    edtBank->setText(field("bank"));
    edtAccount->setText(field("account"));
    edtEmail->setText(field("email"));
    edtOrderNo->setText(field("orderno"));
    edtPinYin->setText(field("pinyin"));
    edtWB->setText(field("wb"));
    edtMemo->setText(field("memo"));
    edtLinkName->setText(field("linkman"));
    edtLinkJob->setText(field("linkjob"));
    edtLinkPhone->setText(field("linkphoneno"));
    edtLinkMmo->setText(field("linkmemo"));
    pcMain->setCurrentIndex(0);
    TqelParam *session = GetQelParam();
    // The contacts are loaded through the query named "fSignedUnitlinkmanView", with this unit's
    // id as its parameter. If the query cannot be set up, built or opened, the modify fails.
    if (!session->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("fSignedUnitlinkmanView")))
        return false;
    session->qelResSql()->AddParam(QStringLiteral("id"), m_sInitValues, qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    if (sql.isEmpty() || !SG->OpenData(sql))
        return false;
    // A blank row is added after the loaded contacts, ready for typing.
    SG->InsertRow(-2);
    m_sOldName = edtName->text();
    return true;
}

bool TfSigndeUnit::CheckFMErr()
{
    qel::baseforms::TEditErrors errors(this, {edtCode, edtName, edtLinkName});
    const QString code = edtCode->text().trimmed();
    if (code.size() > kCodeMaxLength)
        errors.Add(edtCode, QStringLiteral("编号超出范围"));
    if (code.isEmpty())
        errors.Add(edtCode, QStringLiteral("编号不可为空"));
    if (edtName->text().trimmed().isEmpty())
        errors.Add(edtName, QStringLiteral("名称不可为空"));
    const auto filled = [](const TkivLabeledEdit *e) { return !e->text().trimmed().isEmpty(); };
    // Phone, job or note without a contact name is refused.
    if ((filled(edtLinkPhone) || filled(edtLinkJob) || filled(edtLinkMmo)) && !filled(edtLinkName))
        errors.Add(edtLinkName, QStringLiteral("已填写联系人信息必须要有联系人"));
    // The code is checked further only within its length. The proposal callback supplies
    // `ProposeCode` to the check.
    if (code.size() <= kCodeMaxLength)
        CheckCode(edtCode, errors, [this] { return ProposeCode(); });
    const bool failed = errors.Finish();
    // The fields with errors are all on the first page, so it is brought forward.
    if (failed)
        pcMain->setCurrentIndex(0);
    return failed;
}

bool TfSigndeUnit::FunSave()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    const QString name = edtName->text().trimmed();
    // Only `m_iOpt` 2 counts as modifying. Adding goes through `CheckBeforeSave` with the name,
    // and modifying through `CheckFMErr`.
    const bool adding = m_iOpt != 2;
    if (adding) {
        if (!CheckBeforeSave(TableName(), name))
            return false;
    } else if (CheckFMErr()) {
        ShowFormErrors(QString());
        return false;
    }
    const auto text = [](const TkivLabeledEdit *e) { return e->text().trimmed(); };
    const QString id = m_sInitValues;
    // Builds the child statements for the given parent id. When modifying, all contacts of this
    // unit are deleted first. Then the main contact is inserted with flag "0" if it has a name,
    // followed by each named grid row with its own flag, or "1" when that is empty.
    const auto contacts = [&](const QString &parentId) {
        QStringList out;
        if (!adding)
            out << QStringLiteral("delete T_Bas_Signed_Unit_linkman where signedunitid = ") + id;
        const auto insert = [&](const qel::master::TColumnValues &values) {
            out << qel::master::ContactInsert(QStringLiteral("T_Bas_Signed_Unit_linkman"),
                                              QStringLiteral("signedunitid"), parentId, values);
        };
        if (!text(edtLinkName).isEmpty())
            insert({{QStringLiteral("name"), text(edtLinkName)},
                    {QStringLiteral("phoneno"), text(edtLinkPhone)},
                    {QStringLiteral("job"), text(edtLinkJob)},
                    {QStringLiteral("memo"), text(edtLinkMmo)},
                    {QStringLiteral("flag"), QStringLiteral("0")}});
        for (int r : qel::master::NamedContactRows(SG)) {
            const auto cell = [&](const char *f) {
                return SG->GetValue(QString::fromLatin1(f), QString(), r).trimmed();
            };
            const QString flag = cell("flag");
            insert({{QStringLiteral("name"), cell("name")},
                    {QStringLiteral("phoneno"), cell("phoneno")},
                    {QStringLiteral("job"), cell("job")},
                    {QStringLiteral("memo"), cell("memo")},
                    {QStringLiteral("flag"), flag.isEmpty() ? QStringLiteral("1") : flag}});
        }
        return out;
    };
    // The account keeps its group blanks.
    if (!SaveWithChildren({{QStringLiteral("code"), text(edtCode)},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("scode"), text(edtScode)},
                           {QStringLiteral("address"), text(edtAddress)},
                           {QStringLiteral("bank"), text(edtBank)},
                           {QStringLiteral("account"), edtAccount->text()},
                           {QStringLiteral("email"), text(edtEmail)},
                           {QStringLiteral("orderno"), text(edtOrderNo)},
                           {QStringLiteral("pinyin"), text(edtPinYin)},
                           {QStringLiteral("wb"), text(edtWB)},
                           {QStringLiteral("memo"), text(edtMemo)}},
                          contacts))
        return false;
    // The first page is shown again after a successful save.
    pcMain->setCurrentIndex(0);
    SaveDone(name, edtName);
    return true;
}
