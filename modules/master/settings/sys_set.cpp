/*
 * Builds the system settings window from the SysSetTabs and SysSettings tables. It makes one grid
 * per tab character and one control per setting, keyed by code, and builds the payment tab 'P'
 * from PayGroups. initFm reads all classid=2 rows, loads the payment memos, and sets each control
 * from its stored value or default. SetControlValue and ControlValue convert between stored text
 * and control state by kind. A save validates the inputs, then builds one statement list: delete
 * every classid=2 row, reinsert one row per setting, add the auto-advice and auto-fee statements
 * and the payment updates, and run the list with TransSQL.
 */
#include "modules/master/settings/sys_set.h"

#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "core/transport/qel_stream.h"
#include "modules/master/settings/settings_foot.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/safe_path.h"
#include "platform/vcl/string_list.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace qel::master
{

namespace
{

// The same format parses and writes times, so a stored "08:30:00" survives a load and save
// unchanged.
const char *const kTimeFormat = "HH:mm:ss";
const char *const kRadioGroup = "qelRadioGroup";
// The log masking treats a statement holding this comment as secret: the payment memo
// (with the WeChat Pay key) never reaches a log line.
const char *const kPayMemoMark = "/* merchant key */ ";

QButtonGroup *radioGroup(QWidget *w)
{
    return w ? w->property(kRadioGroup).value<QButtonGroup *>() : nullptr;
}

// Gives -1 when nothing is checked or the widget carries no group.
int radioIndex(QWidget *w)
{
    QButtonGroup *g = radioGroup(w);
    return g ? g->checkedId() : -1;
}

// An index with no button leaves the current selection unchanged.
void setRadioIndex(QWidget *w, int index)
{
    if (QButtonGroup *g = radioGroup(w))
        if (QAbstractButton *b = g->button(index))
            b->setChecked(true);
}

// "true" in any case, or any nonzero integer, counts as true. So " 2 " is true, while "yes", ""
// and "0" are false.
bool storedBool(const QString &v)
{
    const QString t = v.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const int n = t.toInt(&ok);
    return ok && n != 0;
}

// Edits for these keys show their text masked.
bool isSecretEdit(const QString &key)
{
    return key == QLatin1String("AppKey");
}

// CheckPayGroup requires values for these keys to be relative paths under the program folder.
bool isKeyFile(const QString &key)
{
    return key.endsWith(QLatin1String("File"));
}

} // namespace

// The form owns m_qry, which readSettings reuses on every initFm.
TfSysSet::TfSysSet(QWidget *parent) : TQelForm(parent, PrivilegeID)
{
    setObjectName(QStringLiteral("fSysSet"));
    setWindowTitle(QStringLiteral("系统设置"));
    resize(860, 600);
    m_qry = new TADOQuery(this);
    act_Save = NewSettingsSave(this, [this] { act_SaveExecute(); });
    buildControls();
}

void TfSysSet::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    pc = new QTabWidget(this);
    pc->setObjectName(QStringLiteral("pc"));
    layout->addWidget(pc, 1);

    // counts tracks how many visible settings each tab has placed, which drives the two-column
    // layout.
    QHash<QChar, QGridLayout *> grids;
    QHash<QChar, int> counts;
    for (const TSysSetTab &t : SysSetTabs()) {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("ts") + t.key);
        // The payment tab gets no grid and no scroll area. Its boxes are built below from
        // PayGroups.
        if (t.key == QLatin1Char('P')) {
            tsPay = page;
            pc->addTab(page, t.caption);
            continue;
        }
        pc->addTab(ScrollingPage(page), t.caption);
        auto *grid = new QGridLayout(page);
        grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        grid->setHorizontalSpacing(16);
        grids.insert(t.key, grid);
    }
    for (const TSysSetting &s : SysSettings()) {
        QGridLayout *grid = grids.value(s.tab);
        QWidget *page = grid->parentWidget();
        // A tick with a group caption of its own sits in that group.
        QGroupBox *group = s.group.isEmpty() ? nullptr : new QGroupBox(s.group, page);
        QWidget *c = makeControl(s, group ? static_cast<QWidget *>(group) : page);
        if (group)
            (new QHBoxLayout(group))->addWidget(c);
        m_controls.insert(s.code, c);
        // Hidden settings are loaded and saved like the others but not placed.
        if (s.hidden) {
            c->hide();
            continue;
        }
        // Two settings go on each row, and each takes three grid columns: label, control, and a
        // free gap column. For example, the fifth visible setting (n=4) goes to row 2, column 0,
        // and the sixth goes to row 2, column 3.
        const int n = counts[s.tab]++;
        const int rowAt = n / 2;
        const int colAt = (n % 2) * 3;
        // Ticks and radio groups show their own caption, so they get no separate label and span
        // two columns.
        const bool captioned =
            s.kind != TSetKind::Tick && s.kind != TSetKind::InvTick && s.kind != TSetKind::Radio;
        if (group) {
            grid->addWidget(group, rowAt, colAt, 1, 2);
        } else if (captioned) {
            auto *label = new QLabel(s.name, page);
            label->setBuddy(c);
            grid->addWidget(label, rowAt, colAt, Qt::AlignRight);
            grid->addWidget(c, rowAt, colAt + 1);
        } else {
            grid->addWidget(c, rowAt, colAt, 1, 2);
        }
        if (!s.note.isEmpty())
            c->setToolTip(QString(s.note).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
    // The scheme memo sits at row 99 of tab 'X', below every setting, across all six columns.
    // cbbSchemeChange fills it.
    lblSchemeMemo = new QLabel(grids.value(QLatin1Char('X'))->parentWidget());
    lblSchemeMemo->setObjectName(QStringLiteral("lblSchemeMemo"));
    lblSchemeMemo->setWordWrap(true);
    grids.value(QLatin1Char('X'))->addWidget(lblSchemeMemo, 99, 0, 1, 6);

    // Each payment edit is named prefix+key and registered in m_payEdits for loading, checking and
    // saving. A group with code "103" becomes grpWeChat, and every other group becomes grpAli.
    auto *payLayout = new QVBoxLayout(tsPay);
    for (const TPayGroup &g : PayGroups()) {
        auto *box = new QGroupBox(g.caption, tsPay);
        box->setObjectName(g.code == QLatin1String("103") ? QStringLiteral("grpWeChat")
                                                          : QStringLiteral("grpAli"));
        auto *form = new QGridLayout(box);
        for (int i = 0; i < g.keys.size(); ++i) {
            auto *edit = new QLineEdit(box);
            edit->setObjectName(g.prefix + g.keys[i]);
            edit->setProperty("QelNeeded", true);
            if (isSecretEdit(g.keys[i]))
                edit->setEchoMode(QLineEdit::Password);
            auto *label = new QLabel(g.captions[i], box);
            label->setBuddy(edit);
            form->addWidget(label, i, 0, Qt::AlignRight);
            form->addWidget(edit, i, 1);
            m_payEdits.insert(edit->objectName(), edit);
        }
        payLayout->addWidget(box);
        (g.code == QLatin1String("103") ? grpWeChat : grpAli) = box;
    }
    payLayout->addStretch(1);

    const TSettingsFoot foot = AddSettingsFoot(this, layout, act_Save);
    btnSave = foot.btnSave;
    btnClose = foot.btnClose;
}

// Creates the widget for one setting's kind and applies the per-code validators, signals and width
// caps.
QWidget *TfSysSet::makeControl(const TSysSetting &s, QWidget *page)
{
    QWidget *c = nullptr;
    switch (s.kind) {
    case TSetKind::Tick:
    case TSetKind::InvTick: {
        QString text = s.name;
        // The required-field ticks show their station and field; the stored name is longer.
        if (s.code >= 59 && s.code <= 82)
            text = (s.code <= 70 ? QStringLiteral("门诊必填 ") : QStringLiteral("住院必填 ")) +
                   text.mid(text.indexOf(QStringLiteral("：")) + 1);
        c = new QCheckBox(text, page);
        break;
    }
    case TSetKind::Time: {
        auto *t = new QTimeEdit(page);
        t->setDisplayFormat(QString::fromLatin1(kTimeFormat));
        c = t;
        break;
    }
    case TSetKind::IntEdit:
    case TSetKind::Edit: {
        auto *e = new QLineEdit(page);
        if (s.kind == TSetKind::IntEdit) {
            e->setMaxLength(3);
            // An IntEdit holds at most three characters. Codes 22 and 50 accept -99 to 999, and
            // all others accept 0 to 999.
            const bool signedDays = s.code == 22 || s.code == 50;
            e->setValidator(new QIntValidator(signedDays ? -99 : 0, 999, e));
        } else if (s.code == 3) {
            // Code 3's text is masked, and each change recomputes its QelNeeded property.
            e->setEchoMode(QLineEdit::Password);
            connect(e, &QLineEdit::textChanged, this, [this] { edtSearchParamChange(); });
        } else if (s.code == 4) {
            // Code 4 accepts decimals from 0 to 1e6 with up to four decimal places, and rejects
            // exponent notation.
            auto *v = new QDoubleValidator(0, 1e6, 4, e);
            v->setNotation(QDoubleValidator::StandardNotation);
            e->setValidator(v);
        } else if (s.code == 5 || s.code == 34 || s.code == 39 || s.code == 96) {
            e->setValidator(new QIntValidator(0, 99999, e));
        }
        // The focus-out filter turns a blank IntEdit, or a blank code 34 or 39 edit, into "0".
        if (s.kind == TSetKind::IntEdit || s.code == 34 || s.code == 39)
            e->installEventFilter(this);
        c = e;
        break;
    }
    case TSetKind::Radio: {
        auto *box =
            new QGroupBox(s.code == 40 ? QStringLiteral("住院自动扣费时间：") : s.name, page);
        auto *group = new QButtonGroup(box);
        auto *row = new QHBoxLayout(box);
        for (int i = 0; i < s.items.size(); ++i) {
            auto *b = new QRadioButton(s.items[i], box);
            group->addButton(b, i);
            row->addWidget(b);
        }
        box->setProperty(kRadioGroup, QVariant::fromValue(group));
        // Clicking an option of code 40 enables or disables the three time edits at once.
        if (s.code == 40)
            connect(group, &QButtonGroup::idClicked, this, [this] { rdgrpIsAutoFeeClick(); });
        c = box;
        break;
    }
    case TSetKind::List:
    case TSetKind::Index: {
        auto *cbb = new QComboBox(page);
        // Each item's data is its index as text. For code 29, fillSchemes replaces these items
        // with the scheme rows.
        for (int i = 0; i < s.items.size(); ++i)
            cbb->addItem(s.items[i], QString::number(i));
        if (s.code == 29)
            connect(cbb, &QComboBox::currentIndexChanged, this, [this] { cbbSchemeChange(); });
        c = cbb;
        break;
    }
    case TSetKind::Spin: {
        auto *spin = new QSpinBox(page);
        spin->setRange(0, 30);
        c = spin;
        break;
    }
    }
    c->setObjectName(s.control);
    if (s.kind != TSetKind::Tick && s.kind != TSetKind::InvTick && s.kind != TSetKind::Radio)
        c->setMaximumWidth(s.code == 44 || s.code == 46 ? 240 : 160);
    return c;
}

// m_bRead records whether the stored rows were read. Controls are still loaded with defaults when
// the read fails, but act_SaveExecute then refuses to save, since its delete-and-reinsert would
// replace the stored rows with those defaults.
bool TfSysSet::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    iCode = 0;
    m_bRead = readSettings();
    if (m_bRead)
        LoadPayConfig();
    loadControls();
    return true;
}

// Keeps every code/value row in query order. Codes are trimmed, and values are kept as stored.
bool TfSysSet::readSettings()
{
    m_SysSet.clear();
    if (!OpenSQL(QStringLiteral("select code,value from dbo.T_Bas_code_detail where  classid=2 "),
                 m_qry))
        return false;
    for (m_qry->First(); !m_qry->Eof(); m_qry->Next())
        m_SysSet.emplace_back(m_qry->FieldByName(QStringLiteral("code"))->AsString().trimmed(),
                              m_qry->FieldByName(QStringLiteral("value"))->AsString());
    return true;
}

// When a code appears more than once, the last row wins. A missing code gives an empty string.
QString TfSysSet::GetParamValue(const QString &code) const
{
    QString value;
    for (const auto &[c, v] : m_SysSet)
        if (c == code)
            value = v;
    return value;
}

// An empty stored value also falls back to the default: with default "1", a stored "" loads as
// "1".
QString TfSysSet::GetParamValueDef(const QString &code, const QString &def) const
{
    const QString v = GetParamValue(code);
    return v.isEmpty() ? def : v;
}

// Without a session this is empty, which also affects the same-server test in BuildSaveSql.
QString TfSysSet::serverAddress() const
{
    TqelParam *p = GetQelParam();
    return p ? p->m_sIP : QString();
}

QString TfSysSet::serverPort() const
{
    TqelParam *p = GetQelParam();
    return p ? QString::number(p->m_iPort) : QString();
}

// Signals are blocked so that clearing and refilling do not run cbbSchemeChange for each item.
// loadControls calls it once afterwards.
void TfSysSet::fillSchemes()
{
    auto *cbb = qobject_cast<QComboBox *>(Control(29));
    const QSignalBlocker block(cbb);
    cbb->clear();
    TADOQuery q;
    if (!OpenSQL(QStringLiteral("select code,name from dbo.T_Bas_code_detail where  classid=95"),
                 &q))
        return;
    for (q.First(); !q.Eof(); q.Next())
        cbb->addItem(q.FieldByName(QStringLiteral("name"))->AsString(),
                     q.FieldByName(QStringLiteral("code"))->AsString().trimmed());
}

void TfSysSet::loadControls()
{
    pc->setCurrentIndex(0);
    // The schemes must be listed before values are set, because code 29 is selected by item data.
    fillSchemes();
    for (const TSysSetting &s : SysSettings())
        SetControlValue(s.code, GetParamValueDef(QString::number(s.code), s.def));
    auto *ip = qobject_cast<QLineEdit *>(Control(44));
    auto *port = qobject_cast<QLineEdit *>(Control(45));
    // An empty address takes both the session's server address and port. An address with an empty
    // port takes only the port.
    if (ip->text().isEmpty()) {
        ip->setText(serverAddress());
        port->setText(serverPort());
    } else if (port->text().isEmpty()) {
        port->setText(serverPort());
    }
    auto *file = qobject_cast<QLineEdit *>(Control(46));
    if (file->text().isEmpty())
        file->setText(QStringLiteral("MTFiles"));
    // If the stored value matches no item, these two lists fall back to the item whose data is
    // "0". They stay unselected if there is no such item.
    for (int code : {2, 29}) {
        auto *cbb = qobject_cast<QComboBox *>(Control(code));
        if (cbb->currentIndex() < 0)
            cbb->setCurrentIndex(cbb->findData(QStringLiteral("0")));
    }
    cbbSchemeChange();
}

// The setting is found at position code-1, so SysSettings must be ordered by code starting at 1.
// Codes out of range are ignored.
void TfSysSet::SetControlValue(int code, const QString &stored)
{
    if (code < 1 || code > int(SysSettings().size()))
        return;
    const TSysSetting &s = SysSettings()[size_t(code - 1)];
    QWidget *c = Control(code);
    switch (s.kind) {
    case TSetKind::Tick:
    case TSetKind::InvTick: {
        const bool b = storedBool(stored);
        // InvTick inverts the value: a stored "1" leaves the box unticked.
        static_cast<QCheckBox *>(c)->setChecked(s.kind == TSetKind::Tick ? b : !b);
        break;
    }
    case TSetKind::Time: {
        QTime t = QTime::fromString(stored.trimmed(), QString::fromLatin1(kTimeFormat));
        // An unparsable time, including "", shows the current time, and the next save writes that
        // time.
        if (!t.isValid())
            t = QTime::currentTime();
        static_cast<QTimeEdit *>(c)->setTime(t);
        break;
    }
    case TSetKind::IntEdit:
    case TSetKind::Edit:
        static_cast<QLineEdit *>(c)->setText(stored);
        break;
    case TSetKind::Radio:
        setRadioIndex(c, stored.trimmed().toInt());
        if (code == 40)
            rdgrpIsAutoFeeClick();
        break;
    case TSetKind::List: {
        auto *cbb = static_cast<QComboBox *>(c);
        cbb->setCurrentIndex(cbb->findData(stored.trimmed()));
        break;
    }
    case TSetKind::Index:
        // The number is used directly as the combo index. A non-number reads as 0, selecting the
        // first item.
        static_cast<QComboBox *>(c)->setCurrentIndex(stored.trimmed().toInt());
        break;
    case TSetKind::Spin:
        static_cast<QSpinBox *>(c)->setValue(stored.trimmed().toInt());
        break;
    }
    if (code == 3)
        edtSearchParamChange();
}

// The inverse of SetControlValue. An empty IntEdit gives "0", a radio group or Index combo with no
// selection gives "0", and Edit text is returned untrimmed.
QString TfSysSet::ControlValue(int code) const
{
    if (code < 1 || code > int(SysSettings().size()))
        return QString();
    const TSysSetting &s = SysSettings()[size_t(code - 1)];
    QWidget *c = Control(code);
    switch (s.kind) {
    case TSetKind::Tick:
    case TSetKind::InvTick: {
        const bool b = static_cast<QCheckBox *>(c)->isChecked();
        return (s.kind == TSetKind::Tick ? b : !b) ? QStringLiteral("1") : QStringLiteral("0");
    }
    case TSetKind::Time:
        return static_cast<QTimeEdit *>(c)->time().toString(QString::fromLatin1(kTimeFormat));
    case TSetKind::IntEdit:
        return QString::number(static_cast<QLineEdit *>(c)->text().trimmed().toInt());
    case TSetKind::Edit:
        return static_cast<QLineEdit *>(c)->text();
    case TSetKind::Radio:
        return QString::number(std::max(0, radioIndex(c)));
    case TSetKind::List:
        return static_cast<QComboBox *>(c)->currentData().toString();
    case TSetKind::Index:
        return QString::number(std::max(0, static_cast<QComboBox *>(c)->currentIndex()));
    case TSetKind::Spin:
        return QString::number(static_cast<QSpinBox *>(c)->value());
    }
    return QString();
}

// The payment tab starts hidden, and a query failure or an empty result keeps it hidden and
// returns false. Each of rows 103 and 104 whose value is not "0" shows its box and the tab, then
// fills its edits from the memo. The memo is unpacked with a 64 KiB bound and parsed as a JSON
// object, and keys missing from it set empty text.
bool TfSysSet::LoadPayConfig()
{
    const int at = pc->indexOf(tsPay);
    pc->setTabVisible(at, false);
    TADOQuery q;
    if (!OpenSQL(QStringLiteral(" select code,name,value,type,state,memo  from T_Bas_code_detail "
                                "where classid=36 and code in('103','104')"),
                 &q) ||
        q.IsEmpty())
        return false;
    for (q.First(); !q.Eof(); q.Next()) {
        const QString code = q.FieldByName(QStringLiteral("code"))->AsString().trimmed();
        QGroupBox *box = code == QLatin1String("103")   ? grpWeChat
                         : code == QLatin1String("104") ? grpAli
                                                        : nullptr;
        if (!box)
            continue;
        // grpWeChat uses PayGroups()[0], and grpAli uses PayGroups()[1], matching CheckPayConfig
        // and BuildSaveSql.
        const TPayGroup &g = PayGroups()[box == grpWeChat ? 0 : 1];
        if (q.FieldByName(QStringLiteral("value"))->AsString().trimmed() == QLatin1String("0")) {
            box->hide();
            continue;
        }
        box->show();
        pc->setTabVisible(at, true);
        const QString memo = q.FieldByName(QStringLiteral("memo"))->AsString().trimmed();
        if (memo.isEmpty())
            continue;
        QJsonObject o;
        try {
            o = QJsonDocument::fromJson(TQelStream().UnZipStr(memo, 64 * 1024).toUtf8()).object();
        } catch (...) {
            continue; // an unreadable memo leaves the edits empty, to be typed again
        }
        for (const QString &key : g.keys)
            m_payEdits.value(g.prefix + key)->setText(o.value(key).toString());
    }
    return true;
}

// Hidden groups pass. Otherwise the first empty edit, or key-file path that fails the split,
// switches to the payment tab, shows errPrefix + caption + problem, focuses that edit and fails.
bool TfSysSet::CheckPayGroup(QGroupBox *group, const TPayGroup &g)
{
    if (group->isHidden())
        return true;
    for (int i = 0; i < g.keys.size(); ++i) {
        QLineEdit *e = m_payEdits.value(g.prefix + g.keys[i]);
        QString problem;
        if (e->text().trimmed().isEmpty()) {
            problem = QStringLiteral("不能为空！");
        } else if (isKeyFile(g.keys[i])) {
            // Key files are read from the program folder only.
            QStringList parts;
            if (!qel::path::SplitRelative(e->text().trimmed(), parts) || parts.isEmpty())
                problem = QStringLiteral("必须是程序目录下的文件！");
        }
        if (problem.isEmpty())
            continue;
        pc->setCurrentWidget(tsPay);
        ShowHintMessage(g.errPrefix + g.captions[i] + problem, true, 1500);
        e->setFocus();
        return false;
    }
    return true;
}

bool TfSysSet::CheckPayConfig()
{
    // Because of short-circuit evaluation, only the first failing group is reported.
    return CheckPayGroup(grpWeChat, PayGroups()[0]) && CheckPayGroup(grpAli, PayGroups()[1]);
}

// Packs the group's edits into compact JSON, compresses it, and queues an update that sets value
// "1" and memo on this group's classid-36 row. A hidden group adds nothing and passes.
bool TfSysSet::SavePayGroup(QGroupBox *group, const TPayGroup &g, TStringList &sqls)
{
    if (group->isHidden())
        return true;
    QJsonObject o;
    for (const QString &key : g.keys)
        o.insert(key, m_payEdits.value(g.prefix + key)->text());
    const QString packed =
        TQelStream().ZipStr(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    TResSql *res = GetQelParam()->qelResSql();
    res->setTable(QStringLiteral("t_bas_code_detail"),
                  QStringLiteral("classID=36 and code=") + SqlQuoted(g.code), true);
    res->AddParam(QStringLiteral("value"), QStringLiteral("1"), qelStrQuoted);
    res->AddParam(QStringLiteral("memo"), packed, qelStrQuoted);
    const QString update = res->getUpdate(false);
    // The shared statement builder is cleared so these parameters do not carry over into the next
    // group's update.
    res->ClearParam();
    if (update.trimmed().isEmpty())
        return false;
    sqls.Add(QString::fromLatin1(kPayMemoMark) + update);
    return true;
}

// Row codes are written as 1 to n by table position, matching the code-1 lookup in
// SetControlValue.
bool TfSysSet::BuildSaveSql(TStringList &sqls)
{
    iCode = 0;
    sqls.Clear();
    sqls.Add(QStringLiteral("delete t_bas_code_detail where classID=2"));
    const QString ip = qobject_cast<QLineEdit *>(Control(44))->text().trimmed();
    const QString port = qobject_cast<QLineEdit *>(Control(45))->text().trimmed();
    // The application server's own address is stored as empty, so a move of the server
    // carries the template server along.
    const bool sameServer = ip == serverAddress() && port == serverPort();
    TqelParam *session = GetQelParam();
    for (const TSysSetting &s : SysSettings()) {
        QString value = ControlValue(s.code);
        if (sameServer && (s.code == 44 || s.code == 45))
            value.clear();
        ++iCode;
        QString wb;
        // Pinyin and wb codes are derived from the setting name. Without a session, both are
        // written as empty quoted strings.
        const QString pinyin = session ? session->getPinyin(s.name, wb) : QString();
        QString cols = QStringLiteral("classID,code,name,");
        QString vals = QStringLiteral("'2',") + SqlQuoted(QString::number(iCode)) +
                       QLatin1Char(',') + SqlQuoted(s.name) + QLatin1Char(',');
        // An empty value leaves the value column out of the insert.
        if (!value.isEmpty()) {
            cols += QStringLiteral("value,");
            vals += SqlQuoted(value) + QLatin1Char(',');
        }
        sqls.Add(QStringLiteral("insert into t_bas_code_detail(") + cols +
                 QStringLiteral("pinyin,wb) values(") + vals + SqlQuoted(pinyin) +
                 QLatin1Char(',') + SqlQuoted(wb) + QLatin1Char(')'));
        // Right after code 28's row, one auto-advice statement is added for each of the time
        // settings 25, 26 and 27.
        if (s.code == 28) {
            for (int t : {25, 26, 27})
                sqls.Add(GetAutoAdviceExe(QStringLiteral("AutoAdvice_") + QString::number(t),
                                          ControlValue(t)));
        }
    }
    // The argument is code 40's option index, for example "exec P_Ihp_isAutoFee 0".
    sqls.Add(QStringLiteral("exec P_Ihp_isAutoFee ") + ControlValue(40));
    if (pc->isTabVisible(pc->indexOf(tsPay)))
        return SavePayGroup(grpWeChat, PayGroups()[0], sqls) &&
               SavePayGroup(grpAli, PayGroups()[1], sqls);
    return true;
}

bool TfSysSet::act_SaveExecute()
{
    if (!m_bRead) {
        ShowHintMessage(QStringLiteral("系统设置读取失败，不能保存，请重新打开窗口"), true, 1500);
        return false;
    }
    // With option 0 of code 40, the three times must differ pairwise, compared as "HH:mm:ss" text.
    // For example, 08:00:00 twice fails, and the second and third edits are marked.
    if (radioIndex(Control(40)) == 0) {
        const QString t1 = ControlValue(25), t2 = ControlValue(26), t3 = ControlValue(27);
        if (t1 == t2 || t1 == t3 || t2 == t3) {
            const QString text = QStringLiteral("扣费三个时间不能一样");
            ShowHintMessage(text, true, 1500);
            markError(Control(26), text);
            markError(Control(27), text);
            return false;
        }
    }
    // Marks from an earlier failed attempt are cleared once the check passes or does not apply.
    markError(Control(26), QString());
    markError(Control(27), QString());
    if (pc->isTabVisible(pc->indexOf(tsPay)) && !CheckPayConfig())
        return false;
    TStringList sqls;
    if (!BuildSaveSql(sqls)) {
        ShowHintMessage(QStringLiteral("保存失败：支付配置语句生成失败"), true, 1500);
        return false;
    }
    if (TransSQL(sqls)) {
        ShowHintMessage(QStringLiteral("保存成功"), false, 1500);
        SetLogByDB(QStringLiteral("修改系统设置成功"), QString());
        return true;
    }
    ShowHintMessage(QStringLiteral("保存失败"), true, 1500);
    SetLogByDB(QStringLiteral("修改系统设置失败"), QString());
    return false;
}

// Sets the error property, tooltip and pink background together. Empty text clears all three.
void TfSysSet::markError(QWidget *w, const QString &text)
{
    w->setProperty("QelError", !text.isEmpty());
    w->setToolTip(text);
    w->setStyleSheet(text.isEmpty() ? QString() : QStringLiteral("background: #ffd0d0"));
}

// Shows the selected scheme's memo. A failed query or a missing row leaves the previous text in
// place.
void TfSysSet::cbbSchemeChange()
{
    auto *cbb = qobject_cast<QComboBox *>(Control(29));
    if (!cbb || cbb->currentIndex() < 0)
        return;
    TADOQuery q;
    if (OpenSQL(
            QStringLiteral("select memo from dbo.T_Bas_code_detail where  classid=95 and code =") +
                SqlQuoted(cbb->currentData().toString()),
            &q) &&
        !q.IsEmpty())
        lblSchemeMemo->setText(q.FieldByName(QStringLiteral("memo"))->AsString());
}

void TfSysSet::rdgrpIsAutoFeeClick()
{
    // The three time edits are enabled only while option 0 is selected.
    const bool on = radioIndex(Control(40)) == 0;
    for (int code : {25, 26, 27})
        Control(code)->setEnabled(on);
}

void TfSysSet::edtSearchParamChange()
{
    auto *e = qobject_cast<QLineEdit *>(Control(3));
    // The property is true only while the text equals this exact literal.
    e->setProperty("QelNeeded", e->text() == QLatin1String("958"));
}

// When a watched line edit loses focus with blank text, it gets "0". Every event is still passed
// on to the base filter.
bool TfSysSet::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::FocusOut) {
        auto *edit = qobject_cast<QLineEdit *>(watched);
        if (edit && edit->text().trimmed().isEmpty())
            edit->setText(QStringLiteral("0"));
    }
    return TQelForm::eventFilter(watched, e);
}

} // namespace qel::master
