#pragma once
// TfParam ("本机配置", 80127000, modal): the parameters of one workstation, the 53 keys of
// section "LocalParam" of the workstation's settings file (default prescription types,
// warehouses, print formats, printers and print/preview switches, search type, row height,
// lock-screen time, doctor-station defaults), and in its last tab the connector load list
// (TfConnector), created when that tab is first shown.
//
// A save writes the 53 keys with one replacement of the settings file, so a failure leaves
// the old file whole; then the connector list saves its key when its tab was opened.
// Call order: construct, initFm, show. Main thread only.

#include "framework/qel_form.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace qel::master
{

class TfConnector;

enum class TLocalKind { Sql, Fixed, Printer, Tick, Spin, Edit, Radio };

struct TLocalKey {
    QString key;
    int tab = 0;   // 0 basic .. 4 inpatient station
    QString group; // caption of the group box, empty for none
    QString caption;
    QString control;
    TLocalKind kind = TLocalKind::Tick;
    QString def;
    QString sql;       // Sql lists: code/id and name
    QStringList items; // Fixed lists and radio groups: item i has the value i
};

// The 53 keys in the order the window writes them.
const QList<TLocalKey> &LocalKeys();

class TfParam : public TQelForm
{
    Q_OBJECT
public:
    static constexpr int PrivilegeID = 80127000;

    explicit TfParam(QWidget *parent = nullptr);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    QWidget *Control(const QString &key) const { return m_controls.value(key.toLower()); }
    // The text a save writes for a key, and the control set as a load sets it.
    QString KeyValue(const QString &key) const;
    void SetKeyValue(const QString &key, const QString &value);
    void InitPrint();
    bool act_SaveExecute();
    TfConnector *Connectors() const { return m_connector; }

    QTabWidget *pc = nullptr;
    QWidget *tsConnector = nullptr;
    QLabel *lblDispenDwh = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnClose = nullptr;
    TQelAction *act_Save = nullptr;

private:
    void buildControls();
    void fillList(const TLocalKey &k);
    void printPairClick(const QString &printKey);
    void PCChange();

    QHash<QString, QWidget *> m_controls; // by lower-case key
    QHash<QString, QLabel *> m_labels;
    QPointer<TfConnector> m_connector;
    bool m_bRecipeFollowsDwh = true;
};

} // namespace qel::master
