#include "framework/condition.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/line_edits.h"
#include "core/data/qel_db.h"
#include "framework/pop_condition.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/timer.h"
#include "platform/vcl/widgets/message_box.h"

#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>
#include <cmath>
#include <iterator>

namespace
{

struct TypeNames {
    const char *xml;
    const char *cn;
};

const TypeNames kTypeNames[] = {{"qelFixed", "固定值"},       {"qelEdit", "普通"},
                                {"qeldatetime", "日期"},      {"qelcbb", "下拉"},
                                {"qelSGRadio", "弹出单选"},   {"qelSGCheckBox", "弹出多选"},
                                {"qelTVRadio", "树型单选"},   {"qelTVCheckBox", "树型多选"},
                                {"qelDateRange", "快捷时间"}, {"qelFloatEdit", "数字输入框"}};

std::function<int()> &screenWidthSource()
{
    static std::function<int()> source;
    return source;
}

bool isPopup(TqelConditionType t)
{
    return t == qelCondSGRadio || t == qelCondSGCheckBox || t == qelCondTVRadio ||
           t == qelCondTVCheckBox;
}

// A list the picker composed: quoted items, quotes doubled, joined by ",".
bool isComposedList(const QString &v)
{
    static const QRegularExpression list(QStringLiteral("^'(?:[^']|'')*'(?:,'(?:[^']|'')*')*$"));
    return list.match(v).hasMatch();
}

void setControlError(QWidget *w, bool on, const QString &hint)
{
    if (auto *e = qobject_cast<TkivLabeledEdit *>(w))
        e->SetError(on, hint);
    else if (auto *b = qobject_cast<TkivButtonedEdit *>(w))
        b->SetError(on, hint);
    else if (auto *d = qobject_cast<TkivDateTimeEdit *>(w))
        d->SetError(on, hint);
    else if (auto *c = qobject_cast<TkivComboEdit *>(w))
        c->SetError(on, hint);
}

// The caption stands left of the control, in the label gap of its slot.
template <class T> void captionLeft(T *w, const QString &caption, bool needed)
{
    w->setQelLabelPosition(lpLeft);
    w->setQelCaption(caption);
    w->setQelLabelVisible(true);
    w->setQelNeeded(needed);
}

TQelEventClock orSystem(TQelEventClock clock)
{
    if (!clock.nowMs || !clock.sleepMs)
        return TQelEventClock::System();
    return clock;
}

} // namespace

TqelConditionType GetConditionType(const QString &sName)
{
    for (int i = 0; i < int(std::size(kTypeNames)); ++i) {
        if (sName.compare(QLatin1String(kTypeNames[i].xml), Qt::CaseInsensitive) == 0)
            return TqelConditionType(i);
    }
    return qelCondEdit;
}

QString GetTypeName(int rType, bool isCN)
{
    if (rType < 0 || rType >= int(std::size(kTypeNames)))
        rType = qelCondEdit;
    return isCN ? QString::fromUtf8(kTypeNames[rType].cn)
                : QString(QLatin1String(kTypeNames[rType].xml));
}

// Keeps the panel quiet (no refresh) while it builds controls or handles a button.
class TQelCondition::LockScope
{
public:
    explicit LockScope(TQelCondition *c) : m_c(c), m_old(c->m_isLock) { c->m_isLock = true; }
    ~LockScope()
    {
        if (m_c)
            m_c->m_isLock = m_old;
    }
    LockScope(const LockScope &) = delete;
    LockScope &operator=(const LockScope &) = delete;

private:
    QPointer<TQelCondition> m_c;
    bool m_old;
};

TQelCondition::TQelCondition(QObject *owner, TQelEventClock clock)
    : QObject(owner), m_color(clBtnFace), m_eventEx(std::make_unique<TQelEventEx>(orSystem(clock)))
{
    if (ScreenWidth() < NarrowScreenWidth)
        m_iColCount = 3;
    m_timer = new TTimer(this);
    m_timer->setInterval(1);
    m_timer->OnTimer = [this] {
        m_timer->stop();
        RequestRefresh();
    };
    m_eventEx->setQelEventWaitMs(300);
}

TQelCondition::~TQelCondition()
{
    m_timer->OnTimer = nullptr;
    delete m_popCondition.data();
    freeControls();
}

void TQelCondition::SetScreenWidthSource(std::function<int()> source)
{
    screenWidthSource() = std::move(source);
}

int TQelCondition::ScreenWidth()
{
    if (auto &source = screenWidthSource())
        return source();
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

int TQelCondition::QelEventWaitMs() const
{
    return m_eventEx->QelEventWaitMs();
}

void TQelCondition::setQelEventWaitMs(int ms)
{
    m_eventEx->setQelEventWaitMs(ms);
}

// ---- building ----

void TQelCondition::freeControls()
{
    for (TqelConditionInfo &c : m_qelConditionSeq) {
        if (QWidget *w = c.cm) {
            // A control may be the sender of the change that reloads the panel.
            w->setObjectName(QString());
            w->hide();
            w->deleteLater();
        }
        c.cm = nullptr;
    }
    for (const QPointer<QWidget> &l : m_labels) {
        if (l) {
            l->hide();
            l->deleteLater();
        }
    }
    m_labels.clear();
    m_drDate = nullptr;
}

void TQelCondition::addCondition(const TqelConditionInfo &info)
{
    for (TqelConditionInfo &c : m_qelConditionSeq) {
        if (c.name.compare(info.name, Qt::CaseInsensitive) == 0) {
            c = info;
            return;
        }
    }
    m_qelConditionSeq.append(info);
}

bool TQelCondition::SetXML(const QString &sXML)
{
    if (sXML.isEmpty())
        return false;
    if (sXML == m_sXML)
        return true;
    ++m_iLoadXMLTimes;
    m_sXML.clear();
    const int presetIndex = m_drDate ? m_drDate->currentIndex() : -1;
    freeControls();
    m_qelConditionSeq.clear();
    m_sErrMessage.clear();

    const QDomElement root = m_qelXMl.GetXMLNode(sXML, 3);
    if (root.isNull()) {
        m_sErrMessage = m_qelXMl.getErr();
        return false;
    }
    const QString lower = sXML.toLower();
    if (lower.contains(QLatin1String("\"sdate\"")) && lower.contains(QLatin1String("\"edate\"")) &&
        !lower.contains(QLatin1String("\"qeldaterange\""))) {
        TqelConditionInfo dr;
        dr.name = QStringLiteral("DrDate");
        dr.caption = QStringLiteral("快捷时间");
        dr.qelType = qelDateRange;
        addCondition(dr);
    }
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName().compare(QLatin1String("condition"), Qt::CaseInsensitive) != 0)
            continue;
        auto attr = [&](const char *name) { return m_qelXMl.getAttrValue(e, QLatin1String(name)); };
        TqelConditionInfo c;
        c.name = attr("name");
        if (c.name.isEmpty())
            continue;
        c.caption = attr("caption");
        c.qelType = GetConditionType(attr("type"));
        c.displayField = attr("displayField");
        c.ResultField = attr("ResultField");
        c.appID = attr("appID");
        c.appDictName = attr("appDictName");
        c.Hint = attr("hint");
        c.RootName = attr("RootName");
        c.RootID = attr("RootID");
        c.ShowField = attr("ShowField");
        c.Privilege = attr("Privilege");
        c.IsNotNULL = attr("IsNotNULL") == QLatin1String("1");
        c.Format = attr("Format");
        addCondition(c);
    }
    m_sXML = sXML;
    if (m_parent) {
        buildControls();
        if (m_drDate && presetIndex >= 0)
            m_drDate->ChangeIndex(presetIndex, false);
    }
    return true;
}

QString TQelCondition::initialValue(const QString &name, int kind) const
{
    QString v;
    if (OnGetQelConditionValue)
        OnGetQelConditionValue(name, kind, v);
    return v;
}

void TQelCondition::buildControls()
{
    LockScope lock(this);
    int slot = 0;
    for (TqelConditionInfo &c : m_qelConditionSeq) {
        if (c.qelType == qelCondFixed) {
            c.index = -1;
            continue;
        }
        c.index = slot;
        c.cm = createControl(c, slot);
        ++slot;
    }
    if (m_drDate) {
        if (const TqelConditionInfo *s = FindCondition(QStringLiteral("sdate")))
            m_drDate->setQelFromDateEdit(qobject_cast<TkivDateTimeEdit *>(s->cm));
        if (const TqelConditionInfo *e = FindCondition(QStringLiteral("edate")))
            m_drDate->setQelToDateEdit(qobject_cast<TkivDateTimeEdit *>(e->cm));
        m_drDate->ChangeIndex(0, false);
    }
}

QWidget *TQelCondition::createControl(TqelConditionInfo &c, int slot)
{
    const QString label = c.caption + QStringLiteral("：");
    QWidget *w = nullptr;
    switch (c.qelType) {
    case qelCondFixed:
        return nullptr;
    case qelCondEdit:
    case qelFloatEdit: {
        auto *e = new TkivLabeledEdit(m_parent);
        e->setLabelPosition(lpLeft);
        e->setQelCaption(label);
        e->setQelNeeded(c.IsNotNULL);
        if (c.qelType == qelFloatEdit)
            e->setQelEditStyle(esFloat);
        e->setText(initialValue(c.name, 0));
        connect(e, &QLineEdit::textChanged, this, [this] { RequestRefresh(); });
        w = e;
        break;
    }
    case qelCondDateTime: {
        auto *d = new TkivDateTimeEdit(m_parent);
        captionLeft(d, label, c.IsNotNULL);
        const QString f = c.Format.toLower();
        if (f == QLatin1String("yyyy-mm"))
            d->QelSetDateFormat(QStringLiteral("yyyy-MM"));
        else if (f == QLatin1String("yyyy-mm-dd"))
            d->QelSetDateFormat(QStringLiteral("yyyy-MM-dd"));
        else
            d->QelSetDateFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        d->setDateTime(StrToDateTimeDef(initialValue(c.name, 0), Now()));
        QPointer<TkivDateTimeEdit> guard(d);
        connect(d, &QDateTimeEdit::dateTimeChanged, this, [this, guard] {
            if (m_isLock)
                return;
            if (m_drDate && guard && m_drDate->currentIndex() >= 0) {
                // The box writing its own range into the picker keeps its preset.
                const bool from = m_drDate->QelFromDateEdit() == guard;
                const bool to = m_drDate->QelToDateEdit() == guard;
                const TDateTime own = from ? m_drDate->QelFromDate() : m_drDate->QelToDate();
                if ((from || to) && std::abs(guard->DateTime() - own) > 0.5 / 86400)
                    m_drDate->setCurrentIndex(-1);
            }
            m_timer->start();
        });
        w = d;
        break;
    }
    case qelCondCbb: {
        auto *cb = new TkivComboEdit(m_parent);
        cb->setEditable(false);
        captionLeft(cb, label, c.IsNotNULL);
        cb->setQelRootText(c.RootName);
        cb->setQelRootValue(c.RootID);
        cb->OnQelOpenData = OnQelOpenData;
        FCondition.clear();
        w = cb;
        c.cm = cb;
        fillList(c);
        cb->setQelValue(initialValue(c.name, 0));
        if (cb->currentIndex() < 0)
            cb->SetDefaultValue();
        connect(cb, &QComboBox::currentIndexChanged, this, [this] { RequestRefresh(); });
        break;
    }
    case qelCondSGRadio:
    case qelCondSGCheckBox:
    case qelCondTVRadio:
    case qelCondTVCheckBox: {
        auto *b = new TkivButtonedEdit(m_parent);
        b->setReadOnly(true);
        b->QelAutoOpen = false;
        b->QelAutoSearch = false;
        b->setQelWantTabs(true);
        auto *l = new QLabel(m_parent);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setText(c.IsNotNULL ? label + QStringLiteral("<font color=red>*</font>") : label);
        m_labels.append(l);
        b->setProperty("QelCaption", label);
        b->InitValue(initialValue(c.name, 0), initialValue(c.name, 2));
        QPointer<TkivButtonedEdit> guard(b);
        b->OnQelButtonClick = [this, guard](QObject *, int, int, QString &text, QString &value,
                                            bool &cancel) {
            cancel = true;
            if (guard)
                buttonClick(guard, text, value);
        };
        w = b;
        break;
    }
    case qelDateRange: {
        auto *dr = new TkivDateRange(m_parent);
        captionLeft(dr, QStringLiteral("快捷时间："), false);
        dr->setQelkivFocus(false);
        dr->OnQelRangeChange = [this](QObject *, TDateTime, TDateTime) { m_timer->start(); };
        m_drDate = dr;
        w = dr;
        break;
    }
    }
    w->setObjectName(QStringLiteral("Condition_") + QString::number(slot));
    w->setToolTip(c.Hint);
    w->resize(m_iOjWidth, w->height());
    SetPosition(w, slot + m_iStartOJIndex, true);
    w->show();
    if (!m_labels.isEmpty() && isPopup(c.qelType)) {
        QLabel *l = qobject_cast<QLabel *>(m_labels.last().data());
        l->setGeometry(w->x() - m_ilbWidth, w->y(), m_ilbWidth - 3, w->height());
        l->show();
    }
    return w;
}

void TQelCondition::fillList(TqelConditionInfo &c)
{
    auto *cb = qobject_cast<TkivComboEdit *>(c.cm);
    if (!cb)
        return;
    if (onGetQELDB) {
        if (TQelDB *db = GetQelDB(c.appID, 1)) {
            cb->UpdateData(*db);
            ReleaseQelDB(db);
        }
        return;
    }
    const QString sql = getSqlByAppID(c.appID);
    if (!sql.isEmpty())
        cb->OpenData(sql, false);
}

void TQelCondition::SetPosition(QWidget *oj, int index, bool isWidth)
{
    if (!oj)
        return;
    oj->move(GetPosition(index));
    if (isWidth)
        oj->resize(m_iOjWidth, oj->height());
}

int TQelCondition::usedSlots() const
{
    int n = m_iStartOJIndex + m_iEndOjCount;
    for (const TqelConditionInfo &c : m_qelConditionSeq)
        n += c.cm ? 1 : 0;
    return n;
}

QPoint TQelCondition::GetPosition(int index) const
{
    if (index < 0)
        index += usedSlots();
    const int col = index % m_iColCount;
    const int row = index / m_iColCount;
    return QPoint(m_ilbWidth + col * (m_iOjWidth + m_ilbWidth) + m_iLeft,
                  row * m_iOjHeight + m_iTop);
}

int TQelCondition::QelHeight() const
{
    const int n = usedSlots();
    return ((n % m_iColCount > 0 ? 1 : 0) + n / m_iColCount) * m_iOjHeight + m_iTop;
}

// ---- values ----

const TqelConditionInfo *TQelCondition::FindCondition(const QWidget *cm) const
{
    for (const TqelConditionInfo &c : m_qelConditionSeq) {
        if (cm && c.cm == cm)
            return &c;
    }
    return nullptr;
}

const TqelConditionInfo *TQelCondition::FindCondition(const QString &name) const
{
    for (const TqelConditionInfo &c : m_qelConditionSeq) {
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

QString TQelCondition::getCompValue(const TqelConditionInfo &c, bool isShowValue) const
{
    switch (c.qelType) {
    case qelCondFixed:
    case qelDateRange:
        return isShowValue ? QString() : c.ResultField;
    case qelCondEdit:
    case qelFloatEdit:
        if (auto *e = qobject_cast<TkivLabeledEdit *>(c.cm))
            return e->text();
        return QString();
    case qelCondDateTime:
        if (auto *d = qobject_cast<TkivDateTimeEdit *>(c.cm))
            return d->GetValue();
        return QString();
    case qelCondCbb:
        if (auto *cb = qobject_cast<TkivComboEdit *>(c.cm))
            return isShowValue ? cb->currentText() : cb->QelValue();
        return QString();
    default:
        if (auto *b = qobject_cast<TkivButtonedEdit *>(c.cm))
            return isShowValue ? b->text() : b->GetValue(QString());
        return QString();
    }
}

QString TQelCondition::GetValue(const QString &AName, const QString &sDef, bool isShowValue) const
{
    const TqelConditionInfo *c = FindCondition(AName);
    return c ? getCompValue(*c, isShowValue).trimmed() : sDef;
}

bool TQelCondition::SetValue(const QString &AName, const QString &AText, const QString &AValue)
{
    const TqelConditionInfo *c = FindCondition(AName);
    if (!c || !c->cm)
        return false;
    QWidget *w = c->cm;
    if (auto *e = qobject_cast<TkivLabeledEdit *>(w)) {
        e->setText(AText);
    } else if (auto *d = qobject_cast<TkivDateTimeEdit *>(w)) {
        TDateTime dt = 0;
        if (TryStrToDateTime(AText, dt))
            d->setDateTime(dt);
    } else if (auto *cb = qobject_cast<TkivComboEdit *>(w)) {
        cb->setQelValue(AValue);
    } else if (auto *b = qobject_cast<TkivButtonedEdit *>(w)) {
        b->InitValue(AValue, AText);
    }
    return true;
}

bool TQelCondition::SetValue(const TQelCondition *cod)
{
    if (!cod)
        return false;
    if (cod->m_drDate && m_drDate)
        m_drDate->ChangeIndex(cod->m_drDate->currentIndex(), false);
    for (const TqelConditionInfo &c : cod->m_qelConditionSeq)
        SetValue(c.name, cod->getCompValue(c, true), cod->getCompValue(c, false));
    return true;
}

TqelDataSeq TQelCondition::getConditionSeq(bool &AIsOK, bool checkNull)
{
    m_sErr.clear();
    AIsOK = true;
    TqelDataSeq seq = m_SqlParamSeq;
    for (const TqelConditionInfo &c : m_qelConditionSeq) {
        TqelData d;
        d.name = c.name.toLower();
        d.value = getCompValue(c, false).trimmed();
        d.memo = getCompValue(c, true).trimmed();
        // Typed text is quoted where it is used; only the picker's lists go in as they are.
        const bool list = (c.qelType == qelCondSGCheckBox || c.qelType == qelCondTVCheckBox) &&
                          isComposedList(d.value);
        d.iStrType = list ? qelStrBare : qelStrQuoted;
        SetDataSeqItem(seq, d);
        if (checkNull && c.IsNotNULL && d.value.isEmpty()) {
            const QString msg = QStringLiteral("【") + c.caption + QStringLiteral("：】不允许为空");
            setControlError(c.cm, true, msg);
            m_sErr += msg + QStringLiteral("\n\r");
            AIsOK = false;
        } else {
            setControlError(c.cm, false, QString());
        }
    }
    if (!FCondition.isEmpty()) {
        TqelData d;
        d.name = QStringLiteral("condition");
        d.value = FCondition;
        d.iStrType = qelStrQuoted;
        SetDataSeqItem(seq, d);
    }
    return seq;
}

bool TQelCondition::GetConditionList(TStringList &strList, bool checkNull)
{
    bool ok = true;
    const TqelDataSeq seq = getConditionSeq(ok, checkNull);
    if (!ok)
        return false;
    for (const TqelData &d : seq)
        strList.Add(d.name + QLatin1Char('=') + d.value);
    return true;
}

TqelDataSeq TQelCondition::getShowConditionSeq() const
{
    TqelDataSeq seq = m_SqlParamSeq;
    for (const TqelConditionInfo &c : m_qelConditionSeq) {
        TqelData d;
        d.name = c.caption;
        d.value = getCompValue(c, true).trimmed();
        seq.append(d);
    }
    return seq;
}

bool TQelCondition::SetResSqlParamSeq()
{
    bool ok = true;
    const TqelDataSeq seq = getConditionSeq(ok, true);
    m_ResSql.ClearParam();
    m_ResSql.AddParamSeq(seq);
    return ok;
}

QString TQelCondition::getSqlByAppID(const QString &appID)
{
    const QString tmpl = initialValue(appID, 1);
    if (tmpl.isEmpty() || !m_ResSql.setValue(tmpl, true, false))
        return QString();
    SetResSqlParamSeq();
    return m_ResSql.getsql();
}

void TQelCondition::SetDateTimeEdit(const QString &sDate, const QString &eDate)
{
    if (!m_drDate)
        return;
    if (sDate.isEmpty()) {
        m_drDate->ChangeIndex(0, true);
        return;
    }
    LockScope lock(this);
    m_drDate->setCurrentIndex(-1);
    if (TkivDateTimeEdit *from = m_drDate->QelFromDateEdit())
        from->setDateTime(StrToDateTimeDef(sDate, from->DateTime()));
    if (TkivDateTimeEdit *to = m_drDate->QelToDateEdit())
        to->setDateTime(StrToDateTimeDef(eDate, to->DateTime()));
}

// ---- lists ----

TQelDB *TQelCondition::GetQelDB(const QString &AppDID, int Atype)
{
    if (!onGetQELDB) {
        QelMessageBox(QStringLiteral("onGetQELDB 事件没有实现,无法继续"), QStringLiteral("提示"),
                      MB_OK | MB_ICONINFORMATION);
        return nullptr;
    }
    return onGetQELDB(this, AppDID, Atype);
}

void TQelCondition::ReleaseQelDB(TQelDB *ADB)
{
    if (OnReleaseQelDB && ADB)
        OnReleaseQelDB(this, ADB);
}

// ---- refresh and picker ----

void TQelCondition::RequestRefresh()
{
    if (m_isLock)
        return;
    QPointer<TQelCondition> self(this);
    if (!m_eventEx->CanEvent() || !self || m_isLock)
        return;
    if (onRefreshData)
        onRefreshData(this);
}

void TQelCondition::buttonClick(TkivButtonedEdit *edit, QString &text, QString &value)
{
    if (m_isLock)
        return;
    const TqelConditionInfo *c = FindCondition(edit);
    if (!c)
        return;
    const TqelConditionInfo info = *c;
    text = edit->text();
    value = edit->GetValue(QString());
    {
        LockScope lock(this);
        if (OnGetQelButtonEditValue)
            OnGetQelButtonEditValue(info, text, value);
    }
    if (value.isEmpty())
        value = QStringLiteral(" ");
}

void TQelCondition::CreatePopCondition()
{
    if (!m_popCondition)
        m_popCondition = new TfQelPopCondition(this);
    OnGetQelButtonEditValue = [this](const TqelConditionInfo &info, QString &, QString &) {
        if (!m_popCondition)
            return;
        m_popCondition->SetCondInfo(info, qobject_cast<TkivButtonedEdit *>(info.cm));
        m_popCondition->PopupShow();
    };
}
