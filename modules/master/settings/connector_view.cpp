/*
 * Shows every connector of the process-wide list in an editable grid, where a row can be marked to
 * load and its library can be configured. FormCreate fills the rows from the list's data set,
 * ticks "加载" for ids found in the ini value user/Connector, and marks rows whose library file is
 * missing. It also merges runs of one module's cells and fills the module combo; choosing a module
 * moves the grid to that module's first row. act_SaveExecute writes LoadList back to the same ini
 * value, so what is saved is the load marks and nothing else.
 */
#include "modules/master/settings/connector_view.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "core/data/qel_data_set.h"
#include "core/session/qel_ini.h"
#include "core/session/qel_param.h"
#include "framework/connector.h"
#include "framework/dm.h"
#include "platform/vcl/safe_path.h"

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qel::master
{

namespace
{

// The column dictionary for LoadSGDict; its field names (编号, id, 类型, PName, Name, 加载, 配置, 文件) are
// the names that SetValue and GetValue use below.
const char *const kConnectorColumns =
    "N:编号,F:编号,A:0;N:id,F:id,A:0;N:类型,F:类型,A:0;N:分类,F:PName,W:100,A:0;"
    "N:名称,F:Name,W:150,A:0;N:加载 ,F:加载,W:70,A:0;N: ,F:配置,W:70,A:1;"
    "N:文件,F:文件,W:150,A:0;";

QString connectorValue(const TQelDataSet &ds, const char *field, int row)
{
    // Trimmed, so a padded id still matches the comma-wrapped load list.
    return ds.getValueByName(QString::fromUtf8(field), QString(), row).trimmed();
}

// The library of a stored name, empty when the name is not a plain file name.
QString connectorFile(const QString &stored)
{
    return ConnectorLibraryPath(qel::path::ProgramDir(), stored);
}

} // namespace

TfConnector::TfConnector(QWidget *parent) : TQelForm(parent)
{
    setObjectName(QStringLiteral("fConnector"));
    setWindowTitle(QStringLiteral("接口配置"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("模块:"), this);
    cbbType = new QComboBox(this);
    cbbType->setObjectName(QStringLiteral("cbbType"));
    label->setBuddy(cbbType);
    top->addWidget(label);
    top->addWidget(cbbType);
    top->addStretch(1);
    layout->addLayout(top);
    SG = new TkivInputGrid(this);
    SG->setObjectName(QStringLiteral("SG"));
    layout->addWidget(SG, 1);
    // Runs before the combo's signal is connected, so the setCurrentIndex(0) inside FormCreate
    // does not trigger cbbTypeChange during construction.
    FormCreate();
    connect(cbbType, &QComboBox::currentIndexChanged, this, [this] { cbbTypeChange(); });
}

void TfConnector::FormCreate()
{
    if (TDM *dm = GetDM())
        dm->LoadSGDict(SG, QString::fromUtf8(kConnectorColumns));
    TConnectorList *list = TConnectorList::GetInstance();
    const TQelDataSet *ds = list ? list->qelDataSet() : nullptr;
    const int count = ds ? int(ds->getRecordCount()) : 0;
    SG->setQelEdit(true);
    // One row per connector record, between the fixed rows and the grid's system rows.
    SG->setRowCount(SG->FixedRows() + count + SG->GetSysRowCount());
    TqelParam *session = GetQelParam();
    const QString stored =
        session && session->qelIni()
            ? session->qelIni()->readIni(QStringLiteral("user"), QStringLiteral("Connector"),
                                         QString(), true)
            : QString();
    // Wrapping the stored list in commas makes the id match exact: "1_,,3,12" becomes
    // ",1_,,3,12,", where id "2" looks for ",2," and is not matched inside "12".
    const QString loadList = QLatin1Char(',') + stored + QLatin1Char(',');
    QStringList modules;
    for (int i = 0; i < count; ++i) {
        const int row = SG->FixedRows() + i;
        const QString id = connectorValue(*ds, "id", i);
        const QString file = connectorValue(*ds, "文件", i);
        const QString pname = connectorValue(*ds, "pname", i);
        SG->SetValue(QStringLiteral("编号"), id, row);
        SG->SetValue(QStringLiteral("id"), id, row);
        SG->SetValue(QStringLiteral("类型"), connectorValue(*ds, "类型", i), row);
        SG->SetValue(QStringLiteral("PName"), pname, row);
        SG->SetValue(QStringLiteral("Name"), connectorValue(*ds, "Name", i), row);
        // A row with an empty id is never ticked.
        SG->SetValue(QStringLiteral("加载"),
                     !id.isEmpty() && loadList.contains(QLatin1Char(',') + id + QLatin1Char(','))
                         ? QStringLiteral("1")
                         : QStringLiteral("0"),
                     row);
        SG->SetValue(QStringLiteral("配置"), QStringLiteral("配置"), row);
        SG->SetValue(QStringLiteral("文件"), file, row);
        const QString path = connectorFile(file);
        // A missing or unusable library marks the 文件 cell in error; when the name is not a plain
        // file name, the message shows the program folder joined with the stored name.
        if (path.isEmpty() || !QFile::exists(path)) {
            const QString shown =
                path.isEmpty() ? qel::path::ProgramDir() + QLatin1Char('/') + file : path;
            SG->SetError(true, QStringLiteral("接口文件【") + shown + QStringLiteral("】不存在"),
                         SG->GetFieldCol(QStringLiteral("文件")), row);
        }
        if (!modules.contains(pname))
            modules << pname;
    }
    // Runs of rows of one module share one merged module cell.
    const int pcol = SG->GetFieldCol(QStringLiteral("PName"));
    int start = SG->FixedRows();
    // r runs one row past the last so the final run is closed, and a run of one row is left
    // unmerged. With PName A, A, B from the first data row on, the two A cells merge and B stays
    // single.
    for (int r = SG->FixedRows() + 1; r <= SG->FixedRows() + count; ++r) {
        const bool same = r < SG->FixedRows() + count &&
                          SG->GetValue(QStringLiteral("PName"), QString(), r) ==
                              SG->GetValue(QStringLiteral("PName"), QString(), start);
        if (same)
            continue;
        if (r - start >= 2)
            SG->MergeCell(TGridRect{pcol, start, pcol, r - 1});
        start = r;
    }
    // Only the load checkbox is editable, and the 配置 button only on a row marked to load.
    SG->OnQelCanEdit = [this](QObject *, int col, int row, bool &canEdit) {
        if (row < SG->FixedRows())
            return;
        const QString field = SG->GetFieldName(col);
        if (field == QStringLiteral("加载"))
            canEdit = true;
        else if (field == QStringLiteral("配置"))
            canEdit = SG->GetValue(QStringLiteral("加载"), QString(), row) == QLatin1String("1");
        else
            canEdit = false;
    };
    SG->OnQelCellDrawStyle = [this](QObject *, int col, int row, TCellDrawStyle &style) {
        if (row < SG->FixedRows())
            return;
        const QString field = SG->GetFieldName(col);
        if (field == QStringLiteral("加载"))
            style = cdsCheckBox;
        else if (field == QStringLiteral("配置"))
            style = cdsButton;
    };
    SG->OnQelButtonClick = [this](QObject *, int col, int row) { SGQelButtonClick(col, row); };
    // The combo lists the modules sorted, each once, whatever the order of the rows.
    modules.sort();
    cbbType->addItems(modules);
    if (!modules.isEmpty())
        cbbType->setCurrentIndex(0);
}

void TfConnector::cbbTypeChange()
{
    // Stops at the first row of the chosen module; the system rows at the end are not searched.
    for (int r = SG->FixedRows(); r < SG->RowCount() - SG->GetSysRowCount(); ++r)
        if (SG->GetValue(QStringLiteral("PName"), QString(), r) == cbbType->currentText()) {
            SG->setRow(r);
            return;
        }
}

void TfConnector::SGQelButtonClick(int col, int row)
{
    if (row < SG->FixedRows())
        return;
    const QString field = SG->GetFieldName(col);
    // A click on the checkbox only invalidates the grid, so the row is repainted.
    if (field == QStringLiteral("加载")) {
        SG->Invalidate();
        return;
    }
    // Configuration runs only from the 配置 button of a row marked to load.
    if (field != QStringLiteral("配置") ||
        SG->GetValue(QStringLiteral("加载"), QString(), row) != QLatin1String("1"))
        return;
    const QString file = SG->GetValue(QStringLiteral("文件"), QString(), row).trimmed();
    if (file.isEmpty()) {
        ShowHintMessage(QStringLiteral("没有找到相关文件"), true, 1500);
        return;
    }
    TConnectorList *list = TConnectorList::GetInstance();
    // The library is loaded into the list's test connector, not into the row's own connector.
    TConnector *conn = list ? list->QelTestConn() : nullptr;
    if (!conn)
        return;
    // Only a plain name in the program folder is ever loaded.
    const QString path = connectorFile(file);
    // Any failure stops here with a hint: the stored name when the path is empty, otherwise the
    // connector's own error.
    if (path.isEmpty() || !conn->LoadDll(path) || !conn->ISHndDLL(false)) {
        ShowHintMessage(path.isEmpty()
                            ? QStringLiteral("接口文件【") + file + QStringLiteral("】不存在")
                            : conn->QelsError(),
                        true, 1500);
        return;
    }
    // The row's 类型 is passed as the use type; toInt gives 0 when it is not a number.
    conn->configuration(SG->GetValue(QStringLiteral("类型"), QString(), row).toInt());
}

QString TfConnector::LoadList() const
{
    // Always starts with "1_,", then adds ",id" for each ticked row; ids 3 and 12 give "1_,,3,12",
    // the form FormCreate parses.
    QString list = QStringLiteral("1_,");
    for (int r = SG->FixedRows(); r < SG->RowCount() - SG->GetSysRowCount(); ++r)
        if (SG->GetValue(QStringLiteral("加载"), QString(), r) == QLatin1String("1"))
            list += QLatin1Char(',') + SG->GetValue(QStringLiteral("id"), QString(), r);
    return list;
}

bool TfConnector::act_SaveExecute()
{
    // Answers false when there is no session or ini, or when the write fails.
    TqelParam *session = GetQelParam();
    return session && session->qelIni() &&
           session->qelIni()->writeIni(QStringLiteral("user"), QStringLiteral("Connector"),
                                       LoadList(), true);
}

} // namespace qel::master
