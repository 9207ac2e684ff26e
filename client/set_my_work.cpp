#include "client/set_my_work.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/app_para.h"
#include "core/sql/res_sql.h"
#include "framework/dm.h"
#include "platform/ado/ado_query.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
const QStringList kRowFields = {QStringLiteral("code"), QStringLiteral("name1"),
                                QStringLiteral("name"), QStringLiteral("pcode"),
                                QStringLiteral("rifelyflag")};
const QString kCode = QStringLiteral("code");
const QString kModule = QStringLiteral("name1");

QString opterId()
{
    return QString::number(GetQelParam()->m_opterID.trimmed().toLongLong());
}

void copyRow(TkivInputGrid *from, int fromRow, TkivInputGrid *to, int toRow)
{
    for (const QString &f : kRowFields)
        to->SetValue(f, from->GetValue(f, QString(), fromRow), toRow);
}

void swapRows(TkivInputGrid *g, int a, int b)
{
    for (const QString &f : kRowFields) {
        const QString va = g->GetValue(f, QString(), a);
        g->SetValue(f, g->GetValue(f, QString(), b), a);
        g->SetValue(f, va, b);
    }
}

bool hasCode(const TkivInputGrid *g, int row)
{
    return !g->GetValue(kCode, QString(), row).trimmed().isEmpty();
}

// Row r of g, made visible and current.
void showRow(TkivInputGrid *g, int r)
{
    if (r >= g->FixedRows() && r < g->GetUseRowCount())
        g->SetVisible(g->Col() < g->FixedCols() ? g->FixedCols() : g->Col(), r, true, false);
}
} // namespace

TfSetMyWork::TfSetMyWork(QWidget *parent, qint64 tag) : TQelForm(parent, tag)
{
    setObjectName(QStringLiteral("fSetMyWork"));
    setWindowTitle(QStringLiteral("我的桌面配置"));
    resize(860, 560);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("模块:"), this));
    cbbModule = new QComboBox(this);
    cbbModule->setObjectName(QStringLiteral("cbbModule"));
    cbbModule->setMinimumWidth(200);
    top->addWidget(cbbModule);
    top->addStretch(1);
    layout->addLayout(top);
    auto *body = new QHBoxLayout;
    sgFN = new TkivInputGrid(this);
    sgFN->setObjectName(QStringLiteral("sgFN"));
    sgFN->setQelRowSelect(true);
    body->addWidget(sgFN, 1);
    auto *buttons = new QVBoxLayout;
    auto button = [this, buttons](const QString &caption, const char *name) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    buttons->addStretch(1);
    btnRight = button(QStringLiteral("右移"), "btnRight");
    btnAllRight = button(QStringLiteral("全部右移"), "btnAllRight");
    btnLeft = button(QStringLiteral("左移"), "btnLeft");
    btnAllLeft = button(QStringLiteral("全部左移"), "btnAllLeft");
    buttons->addSpacing(20);
    btnUp = button(QStringLiteral("上移"), "btnUp");
    btnDown = button(QStringLiteral("下移"), "btnDown");
    btnTop = button(QStringLiteral("最上"), "btnTop");
    btnBottom = button(QStringLiteral("最下"), "btnBottom");
    buttons->addStretch(1);
    body->addLayout(buttons);
    sgMy = new TkivInputGrid(this);
    sgMy->setObjectName(QStringLiteral("sgMy"));
    sgMy->setQelRowSelect(true);
    body->addWidget(sgMy, 1);
    layout->addLayout(body, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    bottom->addWidget(btnOK);
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);
    sgFN->Loaded();
    sgMy->Loaded();

    connect(btnRight, &QPushButton::clicked, this, [this] { rightmove(); });
    connect(btnAllRight, &QPushButton::clicked, this, [this] { allRight(); });
    connect(btnLeft, &QPushButton::clicked, this, [this] { leftmove(sgMy, sgFN, sgMy->Row()); });
    connect(btnAllLeft, &QPushButton::clicked, this, [this] { allLeft(); });
    connect(btnUp, &QPushButton::clicked, this, [this] { moveDesktopRow(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { moveDesktopRow(1); });
    connect(btnTop, &QPushButton::clicked, this, [this] { moveDesktopRow(-2); });
    connect(btnBottom, &QPushButton::clicked, this, [this] { moveDesktopRow(2); });
    connect(btnOK, &QPushButton::clicked, this, [this] { Save(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    connect(cbbModule, &QComboBox::activated, this,
            [this](int i) { LoadFunctions(cbbModule->itemData(i).toString()); });
    sgFN->OnQelCellAlign = [this](QObject *, int, int row, TVerticalAlignment &v, TAlignment &) {
        if (row >= 2)
            v = taAlignTop;
    };
    sgFN->OnQelCellHint = [this](QObject *, int, int row, QString &hint, QPoint &) {
        if (row >= sgFN->FixedRows())
            hint = sgFN->GetValue(QStringLiteral("name"), QString(), row);
    };
    sgFN->viewport()->installEventFilter(this);
    sgMy->viewport()->installEventFilter(this);
}

bool TfSetMyWork::initFm(int, const QString &, int iPrivilegeID)
{
    m_iPrivilegeID = iPrivilegeID;
    if (!IsLoaded())
        Loaded();
    if (!sgFN->OpenDict(GetDataDictSQL(QStringLiteral("fSetMyWork"), true)) ||
        !sgMy->OpenDict(GetDataDictSQL(QStringLiteral("fSetMyWorkto"), true)))
        return false;
    if (!LoadFunctions(QString()))
        return false;
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("Privilege"), QStringLiteral("fSetMyWorkTo")))
        return false;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("userID"), opterId(), qelStrQuoted);
    res->AddParam(QStringLiteral("my"), QStringLiteral("1"), qelStrQuoted);
    return sgMy->OpenData(res->getsql(), true, true);
}

bool TfSetMyWork::LoadFunctions(const QString &moduleCode)
{
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("Privilege3"), QStringLiteral("fSetMyWork")))
        return false;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("userID"), opterId(), qelStrQuoted);
    res->AddParam(QStringLiteral("checkcode"), moduleCode, qelStrQuoted);
    unMergemodule(sgFN);
    const bool ok = sgFN->OpenData(res->getsql(), true, true);
    Mergemodule(sgFN);
    return ok;
}

bool TfSetMyWork::LoadModules()
{
    TqelParam *session = GetQelParam();
    TDM *dm = GetDM();
    if (!dm || !session->setSqlAppCode(QStringLiteral("Privilege1"), QStringLiteral("fSetMyWork")))
        return false;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("userid"), opterId(), qelStrQuoted);
    if (!OpenSQL(res->getsql(), dm->qry1))
        return false;
    cbbModule->clear();
    for (dm->qry1->First(); !dm->qry1->Eof(); dm->qry1->Next())
        cbbModule->addItem(dm->getFieldByName(QStringLiteral("name")),
                           dm->getFieldByName(QStringLiteral("code")));
    cbbModule->setCurrentIndex(-1);
    return true;
}

bool TfSetMyWork::eventFilter(QObject *watched, QEvent *e)
{
    // The base form watches the whole application: this runs before the grids exist.
    if (sgFN && sgMy && e->type() == QEvent::MouseButtonDblClick) {
        if (watched == sgFN->viewport()) {
            rightmove();
            return true;
        }
        if (watched == sgMy->viewport()) {
            leftmove(sgMy, sgFN, sgMy->Row());
            return true;
        }
    }
    return TQelForm::eventFilter(watched, e);
}

void TfSetMyWork::showEvent(QShowEvent *e)
{
    TQelForm::showEvent(e);
    if (!m_modulesLoaded) {
        m_modulesLoaded = true;
        LoadModules();
    }
}

void TfSetMyWork::unMergemodule(TkivInputGrid *forSG)
{
    const int col = forSG->GetFieldCol(kModule);
    if (col < 0)
        return;
    for (int r = forSG->FixedRows(); r < forSG->GetUseRowCount(); ++r)
        forSG->UnMergeCell(col, r);
}

void TfSetMyWork::Mergemodule(TkivInputGrid *forSG)
{
    unMergemodule(forSG);
    const int col = forSG->GetFieldCol(kModule);
    if (col < 0)
        return;
    const int use = forSG->GetUseRowCount();
    int start = forSG->FixedRows();
    while (start < use) {
        const QString module = forSG->GetValue(kModule, QString(), start);
        int end = start;
        while (end + 1 < use && forSG->GetValue(kModule, QString(), end + 1) == module)
            ++end;
        if (end > start)
            forSG->MergeCell(TGridRect{col, start, col, end});
        start = end + 1;
    }
}

void TfSetMyWork::rightmove(int ARow)
{
    if (ARow < 0)
        ARow = sgFN->Row();
    if (ARow < sgFN->FixedRows() || ARow >= sgFN->GetUseRowCount() || !hasCode(sgFN, ARow))
        return;
    int target = -1;
    for (int r = sgMy->FixedRows(); r < sgMy->GetUseRowCount(); ++r)
        if (!hasCode(sgMy, r)) {
            target = r;
            break;
        }
    if (target < 0) {
        sgMy->InsertRow(-2);
        target = sgMy->GetUseRowCount() - 1;
    }
    copyRow(sgFN, ARow, sgMy, target);
    unMergemodule(sgFN);
    sgFN->DeleteRow(ARow);
    showRow(sgMy, target);
    Mergemodule(sgFN);
}

void TfSetMyWork::leftmove(TkivInputGrid *forSG, TkivInputGrid *ToSg, int ARow)
{
    if (ARow < forSG->FixedRows() || ARow >= forSG->GetUseRowCount() || !hasCode(forSG, ARow))
        return;
    unMergemodule(ToSg);
    const QString module = forSG->GetValue(kModule, QString(), ARow);
    int at = ToSg->FindRow(kModule, module);
    const bool onlyEmpty =
        ToSg->GetUseRowCount() == ToSg->FixedRows() + 1 && !hasCode(ToSg, ToSg->FixedRows());
    if (onlyEmpty) {
        at = ToSg->FixedRows();
    } else {
        if (at < ToSg->FixedRows())
            at = ToSg->FixedRows();
        ToSg->InsertRow(at);
    }
    copyRow(forSG, ARow, ToSg, at);
    forSG->DeleteRow(ARow);
    showRow(ToSg, at);
    showRow(forSG, qMin(ARow, forSG->GetUseRowCount() - 1));
    Mergemodule(ToSg);
}

void TfSetMyWork::allRight()
{
    for (int r = sgFN->GetUseRowCount() - 1; r >= sgFN->FixedRows(); --r)
        rightmove(r);
}

void TfSetMyWork::allLeft()
{
    for (int r = sgMy->GetUseRowCount() - 1; r >= sgMy->FixedRows(); --r)
        leftmove(sgMy, sgFN, r);
}

void TfSetMyWork::moveDesktopRow(int how)
{
    const int first = sgMy->FixedRows();
    const int last = sgMy->GetUseRowCount() - 1;
    int row = sgMy->Row();
    if (row < first || row > last)
        return;
    const int target = how == -1 ? row - 1 : how == 1 ? row + 1 : how == -2 ? first : last;
    if (target < first || target > last || target == row)
        return;
    const int step = target < row ? -1 : 1;
    for (; row != target; row += step)
        swapRows(sgMy, row, row + step);
    showRow(sgMy, target);
}

bool TfSetMyWork::Save()
{
    TqelParam *session = GetQelParam();
    TAppPara *para = GetAppPara();
    TResSql *res = session->qelResSql();
    const QString user = opterId();
    TStringList sqls;
    sqls.Add(QStringLiteral("delete from T_Sys_MyWork where userID = ") + user);
    int seq = 0;
    for (int r = sgMy->FixedRows(); r < sgMy->GetUseRowCount(); ++r) {
        if (!hasCode(sgMy, r))
            continue;
        const qint64 code = sgMy->GetValue(kCode, QString(), r).trimmed().toLongLong();
        res->setTable(QStringLiteral("T_Sys_MyWork"), QStringLiteral("id="), true);
        // Numbers the builder writes as they are: all of them are parsed here.
        res->AddParam(QStringLiteral("id"), QString::number(para ? para->GetKeyID() : 0),
                      qelStrBare);
        res->AddParam(QStringLiteral("userID"), user, qelStrBare);
        res->AddParam(QStringLiteral("seqno"), QString::number(++seq), qelStrBare);
        res->AddParam(QStringLiteral("privilegeid"), QString::number(code), qelStrBare);
        const QString insert = res->getInsert(false);
        if (insert.isEmpty())
            return false;
        sqls.Add(insert);
    }
    if (!TransSQL(sqls))
        return false;
    m_isOK = true;
    close();
    return true;
}
