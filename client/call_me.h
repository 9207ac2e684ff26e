#pragma once
// TfCallMe: the contact panel. Its whole content is the layout string of the workflow text
// "sys_" + name, drawn over "\Images\about_link.png". Click values "qq_" + account open a
// chat through the site's chat link; "url_" + address opens http, https and mailto
// addresses in the desktop's browser. Shown modally for one showing.

#include <QDialog>

class TQelDisplayPanel;

class TfCallMe : public QDialog
{
    Q_OBJECT
public:
    explicit TfCallMe(QWidget *parent = nullptr);

    TQelDisplayPanel *DP;

    // Loads the contact content of SName; false (nothing to show) without it.
    bool init(const QString &SName);
    void DPQelCellCick(QObject *Sender, const QString &sCickValue);
};

// Creates the panel owned by owner, shows it modally when init succeeds and frees it;
// the result is init's.
bool ShowCallMe(QWidget *owner, const QString &name);
