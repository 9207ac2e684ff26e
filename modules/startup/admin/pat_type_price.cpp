/*
 * Keeps a second price per patient type for each row of a drug or fee-item list. The tab,
 * patient-type combo, state combo and delayed search text all lead to LoadPrices, which refills
 * the grid SGTo from a template scene. In the grid, typing into moreuprice marks the row through
 * the hidden isModified field. Changing Scale recomputes moreuprice as Scale × uprice with the two
 * helpers at the top and marks the row the same way. act_SaveExecute turns each marked row into a
 * delete plus an optional insert, runs them all in one transaction, logs the new prices and clears
 * the marks.
 */
#include "modules/startup/admin/pat_type_price.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "core/session/app_para.h"
#include "core/sql/res_sql.h"
#include "core/text/base64_alpha.h"
#include "core/text/qel_resolve.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/startup/admin/admin_windows.h"
#include "modules/startup/startup_table.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/currency.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace qel::startup
{
namespace
{
// A number typed into a grid cell; 0 for text that is none.
Currency priceNumber(const QString &text)
{
    // Leading and trailing blanks are dropped before parsing, so " 1.5 " reads as 1.5. Empty text
    // or any text tryParse rejects gives a default Currency, which scaledPrice treats as factor 0.
    Currency value;
    return Currency::tryParse(text.trimmed(), value) ? value : Currency();
}

// factor × uprice as the grid shows it; empty for factor 0. The money type rounds the product
// to four decimals, halves away from zero.
QString scaledPrice(Currency factor, const QString &uprice)
{
    // A zero factor, which includes an unparsable or empty Scale, gives an empty price instead of
    // "0.0000". setScaled relies on this to leave such a row unmarked.
    if (factor == Currency())
        return QString();
    // Fixed notation with four decimals, straight from the raw ten-thousandths.
    const std::int64_t raw = (factor * priceNumber(uprice)).raw();
    // Negation is done in the unsigned type so that even the most negative raw value cannot
    // overflow; the sign is added back at the end. Example: raw -12345 gives a = 12345, text
    // "1.2345" and the result "-1.2345".
    const std::uint64_t a = raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : std::uint64_t(raw);
    // The integer part is followed by the remainder, padded to four digits. Example: factor 1.5
    // and uprice "10" give raw 150000, so "15" + "." + "0000"; raw 150005 gives "15.0005".
    QString text = QString::number(a / Currency::Scale) + QLatin1Char('.') +
                   QString::number(a % Currency::Scale).rightJustified(4, QLatin1Char('0'));
    return raw < 0 ? QLatin1Char('-') + text : text;
}
} // namespace

// The order is: build and lay out the widgets, call each control's Loaded, wire the handlers, run
// the form's own Loaded, and only then fill the combos and issue the first load.
TfPatTypeMultiPrice::TfPatTypeMultiPrice(QWidget *parent) : TQelForm(parent, kPrivilegeID)
{
    setObjectName(QStringLiteral("fPatTypeMultiPrice"));
    setWindowTitle(QStringLiteral("价格管理"));
    resize(960, 600);
    SetComponentTag(act_Save, kSaveID);
    SetComponentTag(ac_Export, kExportID);
    QList<QToolButton *> buttons;
    QVBoxLayout *layout = AdminToolBarLayout(this,
                                             {{"btnRefresh", act_Refresh},
                                              {"btnSave", act_Save},
                                              {"btnExport", ac_Export},
                                              {"btnHelp", ac_help},
                                              {"btnClose", act_Close}},
                                             buttons);
    // The indices follow the order of the list passed above. Index 3, the help button, is not kept
    // in a member.
    btnRefresh = buttons[0];
    btnSave = buttons[1];
    btnExport = buttons[2];
    btnClose = buttons[4];

    auto *filter = new QWidget(this);
    filter->setObjectName(QStringLiteral("pnlFilter"));
    filter->setFixedHeight(30);
    cbbesflag = AdminLabelled(new TkivComboEdit(filter), "cbbesflag", QStringLiteral("病人类型："));
    cbbesflag->setGeometry(76, 4, 150, 22);
    cbbestate = AdminLabelled(new TkivComboEdit(filter), "cbbestate", QStringLiteral("在用状态："));
    cbbestate->setGeometry(310, 4, 90, 22);
    btnToSearch = AdminSearchEdit(filter);
    btnToSearch->setObjectName(QStringLiteral("btnToSearch"));
    btnToSearch->setGeometry(460, 4, 220, 22);
    layout->addWidget(filter);
    TC = new TkivTabControl(this);
    TC->setObjectName(QStringLiteral("TC"));
    TC->setTabs({QStringLiteral("药品"), QStringLiteral("项目")});
    TC->setFixedHeight(TC->StripHeight());
    layout->addWidget(TC);
    auto *group = new QLabel(QStringLiteral("医院数据"), this);
    group->setObjectName(QStringLiteral("grpHospital"));
    layout->addWidget(group);
    SGTo = new TkivInputGrid(this);
    SGTo->setObjectName(QStringLiteral("SGTo"));
    SGTo->setQelEdit(true);
    SGTo->setToolTip(QStringLiteral("双击选择"));
    layout->addWidget(SGTo, 1);

    // Each entry is caption=value. LoadPrices sends the combo's index, not this value, so the
    // order here must stay 在用 first and 停用 second.
    TStringList states;
    states.Add(QStringLiteral("在用=0"));
    states.Add(QStringLiteral("停用=1"));
    cbbestate->setQelValueList(states);
    cbbesflag->Loaded();
    cbbestate->Loaded();
    btnToSearch->Loaded();
    SGTo->Loaded();

    act_Refresh->OnExecute = [this](QObject *) { LoadPrices(); };
    act_Save->setWrites(true);
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    ac_Export->OnExecute = [this](QObject *) { ac_ExportExecute(); };
    TC->OnChange = [this](QObject *) { LoadPrices(); };
    btnToSearch->OnQelDelayChange = [this](QObject *) { LoadPrices(); };
    // Only these two columns react. A typed price just marks the row. A changed Scale goes through
    // setScaled, which marks the row only when the product is non-empty. Edits to any other column
    // leave isModified as it was.
    SGTo->OnQelEditChange = [this](QObject *, QWidget *) {
        const int row = SGTo->Row();
        const QString field = SGTo->GetFieldName(SGTo->Col());
        if (field.compare(QLatin1String("moreuprice"), Qt::CaseInsensitive) == 0)
            SGTo->SetValue(QStringLiteral("isModified"), QStringLiteral("1"), row);
        else if (field.compare(QLatin1String("Scale"), Qt::CaseInsensitive) == 0)
            RecomputeRow(row);
    };
    Loaded();
    // The state combo starts on value 0, and m_loading is raised around the filling of the
    // patient-type list.
    m_loading = true;
    cbbestate->setQelValue(QStringLiteral("0"));
    cbbesflag->OpenData(
        QStringLiteral("select code ,name from t_bas_code_detail where classid = 15 "
                       "and state =0 "),
        false);
    m_loading = false;
    auto reload = [this] {
        if (!m_loading)
            LoadPrices();
    };
    // These connections are made only after the initial fill, so the combos' first selections
    // trigger no load. The explicit LoadPrices below is the first one.
    connect(cbbesflag, &QComboBox::currentIndexChanged, this, reload);
    connect(cbbestate, &QComboBox::currentIndexChanged, this, reload);
    LoadPrices();
}

// Applies the grid's own conversion to plain text: scale "1.5" with uprice "10" gives "15.0000",
// while scale "0" or "abc" gives an empty string.
QString TfPatTypeMultiPrice::ScaledPrice(const QString &scale, const QString &uprice)
{
    return scaledPrice(priceNumber(scale), uprice);
}

void TfPatTypeMultiPrice::LoadPrices()
{
    // Tab index 1 selects the fee-item scene, and any other index the drug scene. A missing scene
    // or an empty title returns before the grid is touched, so the previous rows stay.
    TqelParam *session = GetQelParam();
    const QString code =
        TC->TabIndex() == 1 ? QStringLiteral("feedict") : QStringLiteral("drugdict");
    if (!session->setSqlAppCode(code, QStringLiteral("PatTypeMultiPrice")))
        return;
    TResSql *res = session->qelResSql();
    const QString title = res->QelSTitle();
    if (title.isEmpty())
        return;
    res->AddParam(QStringLiteral("patienttype"), cbbesflag->QelValue(), qelStrQuoted);
    // The combo index is clamped at 0, so having no selection (index -1) is sent as state 0.
    res->AddParam(QStringLiteral("state"), QString::number(std::max(cbbestate->currentIndex(), 0)),
                  qelStrQuoted);
    res->AddParam(QStringLiteral("Condition"), btnToSearch->text().trimmed(), qelStrQuoted);
    const QString sql = res->getsql();
    // The grid's columns are set from the scene title before the data opens, so they follow the
    // current tab's scene. An empty SQL leaves the new columns with the old data untouched.
    if (TDM *dm = GetDM())
        dm->LoadSGDict(SGTo, title);
    if (!sql.isEmpty())
        SGTo->OpenData(sql, true);
}

void TfPatTypeMultiPrice::RecomputeRow(int row)
{
    // An empty or unparsable Scale counts as 0, which clears moreuprice.
    setScaled(row, priceNumber(SGTo->GetValue(QStringLiteral("Scale"), QString(), row)));
}

void TfPatTypeMultiPrice::setScaled(int row, Currency factor)
{
    const QString price =
        scaledPrice(factor, SGTo->GetValue(QStringLiteral("uprice"), QString(), row));
    // moreuprice is always overwritten, even with an empty string. The row is marked only when a
    // price results, so Scale 0 on an unmarked row clears the shown price without scheduling its
    // delete.
    SGTo->SetValue(QStringLiteral("moreuprice"), price, row);
    if (!price.isEmpty())
        SGTo->SetValue(QStringLiteral("isModified"), QStringLiteral("1"), row);
}

void TfPatTypeMultiPrice::CopyScaleDown()
{
    const int from = SGTo->Row();
    // A current row among the fixed header rows, or no current row at all, does nothing.
    if (from < SGTo->FixedRows())
        return;
    const QString scale = SGTo->GetValue(QStringLiteral("Scale"), QString(), from).trimmed();
    // A blank Scale is never copied, so F6 cannot wipe out the Scale values of the rows below.
    if (scale.isEmpty())
        return;
    const Currency factor = priceNumber(scale);
    const int last = SGTo->GetUseRowCount();
    // The copy runs from the current row through the last used row inclusive. Each row gets the
    // same Scale text and its own recomputed price from its own uprice. BeginUpdate and EndUpdate
    // bracket the loop.
    SGTo->BeginUpdate();
    for (int row = from; row < last; ++row) {
        SGTo->SetValue(QStringLiteral("Scale"), scale, row);
        setScaled(row, factor);
    }
    SGTo->EndUpdate();
}

bool TfPatTypeMultiPrice::FormKeyDown(QKeyEvent *e)
{
    // The base form's keys are handled first. F6 acts only with no modifier held, so any modified
    // F6 goes back unhandled.
    if (TQelForm::FormKeyDown(e))
        return true;
    if (e->key() == Qt::Key_F6 && e->modifiers() == Qt::NoModifier) {
        CopyScaleDown();
        return true;
    }
    return false;
}

QString TfPatTypeMultiPrice::ReadSflag(const QString &patientType)
{
    // "0" is returned when there is no data module, when the query fails or finds nothing, or when
    // param is blank. A decoded param with no record gives an empty string, and that string is
    // saved as sflag.
    TDM *dm = GetDM();
    if (!dm)
        return QStringLiteral("0");
    // The code is a quoted literal, whatever the code list holds.
    if (!OpenSQL(QStringLiteral("select cdt.code,cdt.name,ct.param from T_Bas_code_detail cdt  "
                                "left join t_sys_Connector ct on ct.ID =cdt.value  where "
                                "cdt.classID =15 and cdt.code =") +
                     SqlQuoted(patientType),
                 dm->qry1) ||
        dm->qry1->IsEmpty())
        return QStringLiteral("0");
    const QString param = dm->getFieldByName(QStringLiteral("param"));
    if (param.trimmed().isEmpty())
        return QStringLiteral("0");
    TQelResolve record;
    // param is decoded with Base64DecodeAlpha and read as records. Only the first record's 类型
    // value is used, with "0" when it is absent.
    record.init(Base64DecodeAlpha(param));
    if (!record.next())
        return QString();
    return record.getValue(QStringLiteral("类型"), QStringLiteral("0"));
}

void TfPatTypeMultiPrice::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    // When the lock reports Skipped, nothing is built and nothing is saved.
    if (lock.Skipped())
        return;
    const QString patientType = cbbesflag->QelValue();
    // The flag is read once per save, from the patient type selected at that moment, and written
    // into every insert.
    const QString sflag = ReadSflag(patientType);
    TResSql *res = GetQelParam()->qelResSql();
    m_sqlList->Clear();
    QList<int> priced;
    QList<int> marked;
    // Rows whose isModified is missing or "0" are skipped. Each marked row first gets a delete
    // keyed by item, patient type and type, so saving again replaces instead of duplicating. An
    // empty price leaves only the delete, which removes that price.
    for (int row = SGTo->FixedRows(); row < SGTo->GetUseRowCount(); ++row) {
        if (SGTo->GetValue(QStringLiteral("isModified"), QStringLiteral("0"), row) ==
            QLatin1String("0"))
            continue;
        marked << row;
        const QString id = SGTo->GetValue(QStringLiteral("id"), QString(), row);
        const QString type = SGTo->GetValue(QStringLiteral("histype"), QString(), row);
        const QString price = SGTo->GetValue(QStringLiteral("moreuprice"), QString(), row);
        m_sqlList->Add(QStringLiteral("delete from t_bas_moreprice where  itemid=") +
                       SqlQuoted(id) + QStringLiteral(" and patienttype=") +
                       SqlQuoted(patientType) + QStringLiteral(" and type=") + SqlQuoted(type));
        if (price.trimmed().isEmpty())
            continue;
        res->setTable(QStringLiteral("t_bas_moreprice"), QString(), true);
        res->AddParam(QStringLiteral("itemid"), id, qelStrQuoted);
        res->AddParam(QStringLiteral("patienttype"), patientType, qelStrQuoted);
        res->AddParam(QStringLiteral("sflag"), sflag, qelStrQuoted);
        res->AddParam(QStringLiteral("type"), type, qelStrQuoted);
        res->AddParam(QStringLiteral("uprice"), price, qelStrQuoted);
        m_sqlList->Add(res->getInsert(0));
        priced << row;
    }
    // When no row is marked, no SQL was built, so only the hint is shown and no transaction runs.
    if (m_sqlList->Count() == 0) {
        ShowHintMessage(QStringLiteral("没有可保存数据"), false, 1500);
        return;
    }
    // All deletes and inserts go through one TransSQL call. If it fails, no log is written and the
    // marks stay, so the next save retries the same rows.
    if (!TransSQL(*m_sqlList))
        return;
    // Only rows that received an insert are logged. Rows whose price was removed are saved but not
    // logged.
    for (int row : priced)
        SetLogByDB(windowTitle() + QStringLiteral(":【") +
                       SGTo->GetValue(QStringLiteral("name"), QString(), row) +
                       QStringLiteral("】售价：") +
                       SGTo->GetValue(QStringLiteral("uprice"), QString(), row) +
                       QStringLiteral("修改为:") +
                       SGTo->GetValue(QStringLiteral("moreuprice"), QString(), row),
                   m_sInitValues, nullptr, -1);
    // Saved rows are clean again: a second save neither rewrites nor logs them.
    for (int row : marked)
        SGTo->SetValue(QStringLiteral("isModified"), QStringLiteral("0"), row);
    ShowHintMessage(QStringLiteral("保存成功!"), false, 1500);
}

void TfPatTypeMultiPrice::ac_ExportExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Export);
    if (lock.Skipped())
        return;
    const QString name = cbbesflag->currentText() + QLatin1Char('_') +
                         TC->Tabs().value(TC->TabIndex()) + QLatin1Char('_') +
                         cbbestate->currentText() + QStringLiteral(".xls");
    const QString file = SGTo->SaveToExcellSheet(name, 1, true);
    if (!file.isEmpty())
        ShowHintMessage(file + QStringLiteral("   导出成功！"), false, 1500);
}

void RegisterPriceWindows()
{
    module::SetWindow(QStringLiteral("TfPatTypeMultiPrice"),
                      [] { return new TfPatTypeMultiPrice; });
}

} // namespace qel::startup
