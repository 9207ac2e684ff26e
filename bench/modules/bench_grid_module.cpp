// The module of the main-menu benchmark: privilege 80990901 opens a window with three grids
// that read 1,000 rows each from the server.
#include "controls/grids/inputgrid/input_grid.h"
#include "framework/module_api.h"
#include "framework/qel_form.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"

#include <QVBoxLayout>

namespace
{
class TfBenchGrids : public TQelForm
{
public:
    explicit TfBenchGrids(qint64 id) : TQelForm(nullptr, id)
    {
        setObjectName(QStringLiteral("fBenchGrids"));
        setWindowTitle(QStringLiteral("三表窗口"));
        auto *layout = new QVBoxLayout(this);
        for (int i = 0; i < 3; ++i) {
            grids[i] = new TkivInputGrid(this);
            layout->addWidget(grids[i]);
        }
    }
    bool initFm(int, const QString &, int) override
    {
        TADOQuery q;
        if (!OpenSQL(QStringLiteral("select id, code, name, amount, created from t_bench_rows "
                                    "order by id"),
                     &q))
            return false;
        for (TkivInputGrid *g : grids) {
            g->setColCount(q.FieldCount());
            g->setRowCount(q.RecordCount() + 1);
            int row = 1;
            for (q.First(); !q.Eof(); q.Next(), ++row)
                for (int c = 0; c < q.FieldCount(); ++c)
                    g->setCells(c, row, q.Fields(c)->AsString());
        }
        return true;
    }
    TkivInputGrid *grids[3] = {};
};
} // namespace

extern "C" {
__attribute__((visibility("default"))) int GetDLLVersions(int)
{
    return kQelModuleInterfaceVersion;
}
__attribute__((visibility("default"))) bool DLLEnter(QObject *, TAppPara *para)
{
    return para != nullptr;
}
__attribute__((visibility("default"))) TQelForm *DLLForm(const QString &, int, bool &isFind,
                                                         qint64 id)
{
    isFind = false;
    if (id != 80990901)
        return nullptr;
    auto *form = new TfBenchGrids(id);
    if (!form->initFm(0, QString(), static_cast<int>(id))) {
        delete form;
        isFind = true;
        return nullptr;
    }
    return form;
}
__attribute__((visibility("default"))) bool DLLLeave()
{
    return true;
}
}
