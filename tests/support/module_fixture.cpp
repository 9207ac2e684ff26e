#include "tests/support/module_fixture.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/kiv_page_control.h"
#include "core/data/qel_data_set.h"
#include "core/session/qel_ini.h"
#include "core/transport/log_thread.h"
#include "framework/module_entry/module_entry.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/safe_path.h"
#include "platform/vcl/widgets/message_box.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <dlfcn.h>

namespace qelinpatienttest
{

FakeConnectorLib::FakeConnectorLib()
{
    m_lib = dlopen(QFile::encodeName(
                       QDir(qel::path::ProgramDir()).filePath(QStringLiteral("libqelfakeconn.so")))
                       .constData(),
                   RTLD_NOW | RTLD_NOLOAD);
    if (!m_lib)
        return;
    script = reinterpret_cast<void (*)(const char *)>(dlsym(m_lib, "FakeConnectorScript"));
    calls = reinterpret_cast<const char *(*)()>(dlsym(m_lib, "FakeConnectorCalls"));
    reset = reinterpret_cast<void (*)()>(dlsym(m_lib, "FakeConnectorReset"));
}

FakeConnectorLib::~FakeConnectorLib()
{
    if (m_lib)
        dlclose(m_lib);
}

void ModuleWindowTest::SetUp()
{
    ClientServer::SetUp();
    if (HasFatalFailure())
        return;
    TkivTCPClient *c = client.get();
    client->OpenSQL = [this, c](const QString &sql, TADOQuery *q, const QString &memo, bool cache) {
        sent << sql;
        return c->TCPOpenSQL(sql, q, memo, cache);
    };
    client->ExecSQL = [this, c](const QString &sql, const QString &memo) {
        sent << sql;
        return c->TCPExecSQL(sql, memo);
    };
    ASSERT_TRUE(dm->LoadSQLCache(QStringLiteral("DataDict"), QString()));
    ASSERT_TRUE(dm->LoadSQLCache(QStringLiteral("CodeDetail"), QString()));
    para->m_ParamMap.setItem(QStringLiteral("obj_DM"), dm.get());
    para->m_ParamMap.setItem(QStringLiteral("obj_qelParam"), session);
    ASSERT_TRUE(qel::module::Enter(nullptr, para.get()));
    SetMessageBoxAnswer([this](const QString &, const QString &text, int) {
        boxes << text;
        return onBox ? onBox(text) : boxAnswer;
    });
    // The session's error dialog would wait for a person: its lines are kept instead.
    SetSessionErrorPresenter([this](const QList<QPair<QString, QString>> &lines) {
        sessionErrors << lines.value(0).first + QStringLiteral(": ") + lines.value(0).second;
    });
    sent.clear();
    takeLog(ltSysError);
}

void ModuleWindowTest::TearDown()
{
    SetSessionErrorPresenter(nullptr);
    EXPECT_TRUE(sessionErrors.isEmpty()) << sessionErrors.join(QLatin1Char('\n')).toStdString();
    qel::module::Reset();
    ClientServer::TearDown();
}

void ModuleWindowTest::flow(const QString &code, int value)
{
    TQelDataSet *ds = session->FlowParamDs();
    const int row = ds->GetRowByValue(QStringLiteral("code"), code);
    ASSERT_GE(row, 0) << code.toStdString();
    ds->setValueByName(QStringLiteral("value"), QString::number(value), false, row);
}

void ModuleWindowTest::setLocal(const char *key, const QString &value)
{
    session->qelIni()->writeIni(QStringLiteral("LocalParam"), QLatin1String(key), value);
}

void ModuleWindowTest::doctorWorkstation()
{
    for (const auto &[key, value] :
         QList<QPair<const char *, const char *>>{{"WstDwh", "1"},
                                                  {"zyWstDwh", ""},
                                                  {"CstDwh", "2"},
                                                  {"zyCstDwh", ""},
                                                  {"DispenDwh", "1"},
                                                  {"ZYTocalculateType", "1"},
                                                  {"ZYDefaultType", "1"}})
        setLocal(key, QLatin1String(value));
    session->initParamMap();
}

void ModuleWindowTest::show(QWidget *window)
{
    window->show();
    activate(window);
}

void ModuleWindowTest::activate(QWidget *window)
{
    QApplication::setActiveWindow(window);
    settle();
}

void ModuleWindowTest::typeText(QWidget *w, const QString &text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

void ModuleWindowTest::clickTab(TkivTabControl *tabs, int index)
{
    const TTabRect r = tabs->TabRectEx(index);
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier,
                      QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    settle();
}

QWidget *ModuleWindowTest::cellEditor(QWidget *window, TkivInputGrid *grid, int col, int row)
{
    activate(window);
    grid->SetCellFocus(col, row);
    grid->EnterEditor(true);
    QApplication::processEvents();
    QWidget *editor = QApplication::focusWidget();
    return editor && editor != grid && editor->isVisible() ? editor : nullptr;
}

void ModuleWindowTest::clickRow(TkivInputGrid *grid, int row)
{
    // A row below the visible ones is scrolled up first, as a user would.
    if (row >= grid->FixedRows() &&
        (row < grid->TopRow() || row >= grid->TopRow() + grid->VisibleRowCount()))
        grid->setTopRow(row);
    const QRect cell = grid->CellRect(grid->FixedCols(), row);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    settle();
}

void ModuleWindowTest::clickNode(TkivTreeView *tree, TTreeNode *node, bool checkBox)
{
    ASSERT_NE(node, nullptr);
    tree->scrollTo(tree->TreeModel()->indexOf(node));
    const TkivTreeView::TItemParts parts = tree->ItemParts(node);
    const QPoint at = checkBox ? parts.stateRect.center() : parts.captionRect.center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    settle();
}

TTreeNode *ModuleWindowTest::nodeById(TkivTreeView *tree, const QString &id)
{
    for (int i = 0; i < tree->NodeCount(); ++i) {
        TTreeNode *n = tree->Node(i);
        if (n && n->Data() && n->Data()->sID == id)
            return n;
    }
    return nullptr;
}

int ModuleWindowTest::redPixels(const QImage &picture, const QRect &r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor px = picture.pixelColor(x, y);
            n += px.red() > 180 && px.green() < 80 && px.blue() < 80;
        }
    return n;
}

QStringList ModuleWindowTest::takeLog(int logType)
{
    return TLogThread::Instance().TakePending(TLogType(logType));
}

} // namespace qelinpatienttest
