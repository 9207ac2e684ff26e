#pragma once
// TfAbout: facts about the installation in a read-only memo (program version, hospital,
// server, user, the data time and the initial version kept in T_Bas_code_detail class 1);
// a double-click copies them. Shown modally by the main window.

#include "framework/qel_form.h"

class QPlainTextEdit;

class TfAbout : public TQelForm
{
    Q_OBJECT
public:
    explicit TfAbout(QWidget *parent = nullptr);

    QPlainTextEdit *mmoAbout = nullptr;

    // Fills the memo; reads (and on first use inserts) the data-time row.
    void LoadFacts();
    // Code 2 of class 1; inserted as "2014-06-12" when missing (empty when that fails).
    QString DataTime();
    // Code 3 of class 1; empty without a row.
    QString InitialVersion();
    void CopyFacts();

public slots:
    void reject() { close(); }

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QString codeValue(const QString &sql, bool *found);
    bool m_loaded = false;
};
