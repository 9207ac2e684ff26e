#pragma once
// Saving the doctor's order sheet: the checks of the entry grids, the copy of the advanced
// mode's grids into the single grid, and the write of the sheet with its lines in one
// transaction; the new-sheet action, the unsaved-changes question and the nurse station's
// entry points.
//
// Call order of the save (SaveSheet, bound to "保存"): ChkBeforeSave (patient, doctor,
// CheckSheetGrids with the zero-quantity question), RememberDoctorUsage on the entry grids,
// MergeEntryGrids in the advanced mode, SaveAdviceSheet. Only a save that succeeded switches to mode 2, clears the grids'
// modified marks, starts a new sheet (system parameter 54 at "0") and announces the sheet.
//
// A modified sheet (mode 2) is written under both guards of the order records: the row
// version is asked about before the transaction, and the transaction itself starts with the
// modification lock and carries the accepted version in the sheet's update, so a nurse's
// check or another doctor's save between the question and the write refuses it whole.
//
// Texts and codes enter SQL quoted; ids and numbers only once parsed.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TfIhpDocView;
class TkivInputGrid;
class TQelForm;

namespace qel::inpatient
{

using EntryLine = QMap<QString, QString>;

// What a sheet's write needs besides the lines (field names of the entry grids).
struct SheetWriteFacts {
    int mode = 1;               // 2 rewrites sheetId, else a new sheet
    QString sheetId, code;      // code: only for a new sheet
    QString acceptedTs;         // mode 2: the version the save may overwrite
    QString patientId, babyId, inid, docId, deptId, memo, memo2, opterId, now;
    bool withMemo2 = false;     // the reason box is shown
    QString wstDwh, cstDwh;     // pricing warehouses
    QString herbalKind = QStringLiteral("0"); // 长期 "0" / 临时 "1" for herbal lines
    QString herbalDept;         // the herbal warehouse chosen in the header
    // Fields the grids' dictionaries mark for upload (flag 1): each non-empty cell is
    // written under its field name too; a name that is no column name refuses the save.
    QStringList uploadFields;
};

// newKey draws line ids and group numbers. entrustCode answers a text's code in class 1104,
// lineCode when that is one of the text's codes (empty when the class lacks the text;
// nothing when the lookup failed: the statements are not built, so no text is dropped). An
// entrust line takes its text's code, whatever other code it carried; a text the class lacks
// gets lastCode + its row, once per save for texts the database holds equal (case, width and
// trailing blanks aside).
struct SheetWriteKeys {
    std::function<qint64()> newKey;
    std::function<std::optional<QString>(const QString &text, const QString &lineCode)>
        entrustCode;
    qint64 lastEntrustCode = 0;
};

// The statements of one save, in order: for mode 2 the modification lock, the guarded
// update of the sheet and the deletion of its lines; for a new sheet its insert; then each
// line's insert (with the new entrust text after it), the submission when submitKey is set
// and the request-id update. The lines' groups get new numbers (lines that shared one
// share the new one). Empty (and *error says why) when a value cannot be written.
// *lineIds gets the lines' ids.
QStringList SheetWriteStatements(const SheetWriteFacts &facts, const QList<EntryLine> &lines,
                                 SheetWriteKeys &keys, qint64 submitKey, QStringList *lineIds,
                                 QString *error);

// ---- checks ----
// Which grid is checked: the herbal grid needs no period, the western one an executing
// department; stockDwh lists the warehouses (comma-separated) whose stock the drugs need.
struct EntryGridKind {
    bool herbal = false;
    bool western = false;
    QString stockDwh;
    // The withheld-stock check (flow parameter 52 at 1) asks the western warehouse for lines
    // of prescription type other than 0, the herbal one for type 0.
    QString wstDwh, cstDwh;
};
// One grid's checks: required fields (also those CheckRequiredByParams asks for), zero
// quantities (listed in *zeroList, not refused), withheld stock under flow parameter 52 at 1
// (P_inh_SaveQtCheck per drug line; a query that fails refuses), duplicate lines under system parameter 19 at "0", fee-item price limits (unless 38 is
// "1"), stock under 32 at "1" (rows of one drug share it). Marks offending cells; false
// refuses.
bool CheckEntryGrid(TQelForm *form, TkivInputGrid *grid, const EntryGridKind &kind,
                    QString *zeroList);
// The fields system parameters make required for row (frequency 71/75/81, route 72/76,
// doses 77, footnote 79, decoction 80, executing department 82, each at "1"), by the row's
// kind: fee item, western or herbal drug. Only fields the grid has a column for are asked;
// entrust rows and rows of no kind pass. Marks the cells; false refuses.
bool CheckRequiredByParams(TkivInputGrid *grid, int row);
// The herbal grid's header: every herbal line needs a name, and while there are lines the
// header's frequency (75), route (76), decoction (80) and doses (77) as the parameters ask.
// Marks the cells and header fields; false refuses.
bool CheckChineseHeader(TfIhpDocView *view);
// The fee items' prices against their limits (template frmPricing/price); a limit of 0
// does not limit. False when a price is outside or the limits cannot be read.
bool CheckPriceLimits(TQelForm *form, TkivInputGrid *grid);
// All entry grids of the mode, with their headings; *zeroMessage lists zero quantities.
// Stopped items are listed in the shared error dialog ("药品项目停用检查"), other failures
// in the form's error list under the grid's heading; a herbal grid with lines and no
// warehouse marks the warehouse box.
bool CheckSheetGrids(TfIhpDocView *view, QString *zeroMessage);
// Remembers the usage of every drug or item line of grid in t_ihp_docoptcustom, in one
// transaction: a doctor with more than one row for a drug loses them first, so each keeps
// one or two per drug, the newest being the usage offered next time. False when it could
// not be written; the save goes on without it.
bool RememberDoctorUsage(TQelForm *form, TkivInputGrid *grid);
// The advanced mode's grids into sgNewAdvice: rows with an item or an entrust text, whole,
// in the order sgAll, sgWST, sgCst.
void MergeEntryGrids(TfIhpDocView *view);

// ---- the window's steps ----
// True when the save must not run (the hint says why).
bool ChkBeforeSave(TfIhpDocView *view);
// Writes sgNewAdvice as the sheet; true when the transaction went through.
bool SaveAdviceSheet(TfIhpDocView *view);
// "保存": checks, writes, then mode 2 and the follow-ups. True when the sheet was written.
bool SaveSheet(TfIhpDocView *view);
// "开立": after the unsaved-changes question, an empty sheet in mode 1.
bool StartNewSheet(TfIhpDocView *view);
// The unsaved-changes question; true when the caller may go on.
bool AskSaveChanges(TfIhpDocView *view, bool exit);
// Binds "保存" and "开立" of the window and asks about unsaved changes when it closes
// (called once its controls exist).
void BindSheetSave(TfIhpDocView *view);

// ---- opening and copying stored sheets ----
// Fills the four entry grids from a stored sheet through the templates adviceModify/wst,
// cst, all and newadvice: mode -1 opens it for change, 3 copies the whole sheet, 4 the
// lines lineIds (sent as "advicedetailid"). Copies with flow parameter 88 at 1 ask whether
// to recalculate the amounts (Yes hands the templates the pricing parameters, so they give
// today's prices). The sheet's entrust text goes into the entrust box. Answers the page
// to show.
int SgModifyOpenData(TfIhpDocView *view, const QString &sheetId, const QString &lineIds,
                     int mode);
// The stored sheet's entrust text (template adviceModify/GetZT) into the entrust box, its
// value empty; false when the template cannot be run.
bool GetZT(TfIhpDocView *view, const QString &sheetId);
// Opens a sheet in mode 2 (change: refused while locked, the sheet's patient becomes the
// current one), 3 (copy) or 4 (copy the lines lineIds); copied rows lose their ids and
// start now. False (the hint says why) when nothing was opened.
bool CalAdvice(TfIhpDocView *view, int mode, const QString &sheetId, const QString &lineIds);

// ---- insurance pre-check (connector "3000", flow parameter 85 at 1) ----
// Operation 6001 with the doctor, department and patient; true when the check is off, one
// of them is missing, or the connector answers above 0.
bool PreCheckDoctor(TfIhpDocView *view);
// Operation 6002 with the sheet and the rows of sgNewAdvice that have an item; true when
// the check is off, no stay is chosen, or the connector answers above 0. A missing
// connector or admission diagnosis refuses (the hint says which).
bool PreCheckAdvice(TfIhpDocView *view, const QString &sheetId);

// ---- nurse station entries ----
// A new sheet for a stay; false for an empty or unknown stay.
bool NurNewAdvice(TfIhpDocView *view, const QString &inid, const QString &name);
// Opens a stored sheet for change: its stay becomes the patient, its version is kept, the
// mode is stored and the grids are filled; false when the sheet or its stay is missing.
bool NurUptAdvice(TfIhpDocView *view, int mode, const QString &sheetId);
// Lends the workstation to the nurse station as the dialog "TfIhpDocView": setting its
// field "nurUptAdvice" (a sheet id) or "nurNewAdvice" ("<stay>\t<name>") runs that entry,
// and reading the field back answers "1" when it succeeded, else "0".
void RegisterDoctorSheetDialog();

} // namespace qel::inpatient
