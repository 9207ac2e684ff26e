#pragma once
// TfrRpPreview: a frame that shows a report template inside its window, in an embedded
// preview, with data sets the owning window loads from data-source templates through its
// own query handler (OnQelOpenData).

#include "framework/dm.h"
#include "framework/frx_rep_ex.h"
#include "platform/ado/ado_query.h"

#include <QPointer>
#include <functional>
#include <memory>

class TResSql;
class TTimer;
class TfrxPreviewWidget;

// A user data set a window holds as a component: the preview frame attaches every one its
// owning window holds after its own data sets.
class TfrxUserDataSetComponent : public QObject
{
public:
    using QObject::QObject;
    TfrxUserDataSet DataSet;
};

class TfrRpPreview : public TFrame
{
public:
    using TQelGetData = std::function<bool(QObject *Sender, TADOQuery *DataSet)>;
    using TNotifyEvent = std::function<void(QObject *Sender)>;
    // Shows a template or SQL error (the error dialog of the host).
    using TShowError = std::function<void(const QString &brief, const QString &detail)>;

    explicit TfrRpPreview(QWidget *parent = nullptr);
    ~TfrRpPreview() override;

    TfrxPreviewWidget *frxPreview1 = nullptr;
    TfrxReport *frxRep() const { return m_frxRep.get(); }
    TTimer *Timer1 = nullptr;
    TADOQuery qry1;
    TResSql *ResSql = nullptr;

    TqelFrxRepEx *FrxRepEx() const { return m_qelFrxRepEx.get(); }
    TQelGetData OnQelOpenData;
    TNotifyEvent OnEndDoc;
    // Unset: a message box with the brief text and the detail.
    TShowError OnShowError;

    // Remembers the owning window and replaces the data sets by 8 named "F" +
    // sPrivilegeID + 0..7.
    void SetQelForm(QWidget *QelForm, const QString &sPrivilegeID);
    // Loads data set `index` from a data-source template; its row count, -1 on failure
    // (no handler, template error, empty SQL, refused query), -2 for no such data set.
    int setFrxDateValue(const QString &sXml, int index);
    // Runs a template (print types of the report helpers); preview shows in the frame.
    bool report(const QString &printName, int iType);
    // Empties the report and disables every data set.
    void ClearRep();

private:
    void showError(const QString &brief, const QString &detail);
    void endDoc();

    std::unique_ptr<TfrxReport> m_frxRep;
    std::unique_ptr<TqelFrxRepEx> m_qelFrxRepEx;
    QPointer<QWidget> m_QelForm;
};
