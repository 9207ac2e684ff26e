#pragma once
// Two statistics windows (report kind 2) over a patient's charges, each a tree grid that loads
// a group's rows when the group is first expanded:
//   TfPatientConsumeQuery ("患者消费查询", 8038100): the patients with charges between two dates
//     (tree "医院结构图"); a patient's days, each day's charges under it.
//   TfPatientCheck ("患者账单查询", 8038200): a searchable patient list; a patient's bill
//     groups (a day and a department), each group's charges under it.
// Their SQL comes from the template store (scenes "TV", "TVGrid", "TVGrid2" of
// "TfPatientConsumeQuery", "sg", "TVGrid", "TVGrid2" of "TfPatientCheck"); every typed text
// and key goes in as a quoted template value. The windows write nothing.
//
// Call order: construct, initFm (the bill list refuses without its list scene), show.

#include "framework/qel_form.h"

class QLabel;
class QVBoxLayout;
class TkivButtonedEdit;
class TkivDateRange;
class TkivDateTimeEdit;
class TkivInputGrid;
class TkivTreeGrid;
class TkivTreeView;
struct TVirtualNode;

namespace qel::startup
{

// The tree grid of both windows: bold multi-line cells, no header; groups whose key field is
// set expand (their rows load once), the others are plain rows.
class TfPatientTreeBase : public TQelForm
{
    Q_OBJECT
public:
    TfPatientTreeBase(QWidget *parent, qint64 tag, const QString &sceneCode,
                      const QString &groupField);

    TkivTreeGrid *TG = nullptr;
    QLabel *grpClient = nullptr;

    // The groups of a patient as top-level nodes; false when the scene or query failed.
    bool LoadGroups(const QString &patientId);

protected:
    // Adds the child scene's parameters for a group node.
    virtual void AddChildParams(TVirtualNode *node) = 0;
    void showEvent(QShowEvent *e) override;
    // The splitter of the window: on the left a caption above what the caller adds to the
    // answered layout, on the right the data caption above the tree grid.
    QVBoxLayout *buildPanes(const QString &leftCaption, int leftWidth);
    // Runs a scene of this window's code into the data module's shared query.
    bool OpenScene(const QString &appCode, const std::function<void()> &params);
    void setUpNodes(TVirtualNode *parent);

    QString m_sceneCode;
    QString m_groupField;
};

class TfPatientConsumeQuery : public TfPatientTreeBase
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = 8038100;
    explicit TfPatientConsumeQuery(QWidget *parent = nullptr);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    TkivDateRange *drDate = nullptr;
    TkivDateTimeEdit *dtSDate = nullptr;
    TkivDateTimeEdit *dtEDate = nullptr;
    TkivButtonedEdit *btnSearch = nullptr;
    TkivTreeView *TV = nullptr;

    bool LoadPatients();

protected:
    void AddChildParams(TVirtualNode *node) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void TVChange();
    bool m_loading = false;
};

class TfPatientCheck : public TfPatientTreeBase
{
    Q_OBJECT
public:
    static constexpr qint64 kPrivilegeID = 8038200;
    explicit TfPatientCheck(QWidget *parent = nullptr);

    bool initFm(int iOpt, const QString &sValue, int iPrivilegeID) override;

    TkivButtonedEdit *btnSearch = nullptr;
    TkivInputGrid *SG = nullptr;

    bool Search();

protected:
    void AddChildParams(TVirtualNode *node) override;

private:
    void SGRowChange();
};

void RegisterPatientQueryWindows();

} // namespace qel::startup
