#pragma once
// What the dialogs that move a stay share (bed and nursing changes, discharge application,
// cancel, recall): their patient panel and the SQL of their templates.

#include "controls/grids/edits/edit_labels.h"

#include <QPair>
#include <QRect>
#include <QString>
#include <QVector>

class QWidget;
class TQelDisplayGrid;
class TQelForm;

namespace qel::inpatient
{

// The template appCode_key with its parameters (each quoted); empty when the template is
// missing or does not build.
QString StayTemplateSql(const QString &appCode, const QString &key,
                        const QVector<QPair<QString, QString>> &params);

// An editor of the edit family with its caption on the left, placed at r.
template <class T>
T *StayEditor(QWidget *parent, const char *name, const QString &caption, const QRect &r)
{
    auto *e = new T(parent);
    e->setObjectName(QLatin1String(name));
    e->setQelLabelPosition(lpLeft);
    e->setQelCaption(caption);
    e->setQelLabelVisible(true);
    e->setGeometry(r);
    e->Loaded();
    return e;
}

// A patient panel at the top of parent: two caption/value column pairs, red name.
TQelDisplayGrid *NewPatientPanel(QWidget *parent);

// Runs sql into the data module's qry1 through form and shows its first row in panel with
// the first hideCount fields hidden. 1: loaded; 0: no row; -1: the query failed (the base
// form showed why).
int LoadPatientPanel(TQelForm *form, TQelDisplayGrid *panel, const QString &sql, int hideCount);

} // namespace qel::inpatient
