/*
 * Keeps a lookup's title layout per field in the form companion's parameter map and applies it to
 * a grid's buttoned editor. StoreLookupTitle writes the layout and applies it at once.
 * BindLookupTitle reapplies the layout on each drop-down and size request, looking it up through
 * LookupTitle by the field of the editor column.
 */
#include "modules/master/dictionaries/lookup_title.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "framework/control_ex.h"
#include "framework/form_ex.h"
#include "framework/qel_form.h"

#include <QPointer>

namespace qel::master
{

namespace
{
QString titleKey(const QString &field)
{
    return QStringLiteral("sgDown_") + field;
}

void applyTitle(TkivButtonedEdit *edit, const QString &title)
{
    // With no editor or an empty title, the editor keeps whatever layout it already has.
    if (!edit || title.isEmpty())
        return;
    QelControlEx().SetButtonedEditHideColCount(edit, title);
    QelControlEx().SetButtonedEditGrid(edit, title);
}

void applyToEditor(TQelForm *form, TkivInputGrid *grid)
{
    applyTitle(grid->ButtonedEdit(), LookupTitle(form, grid->GetFieldName(grid->EditorCol())));
}
} // namespace

void StoreLookupTitle(TQelForm *form, TkivInputGrid *grid, const QString &field,
                      const QString &title)
{
    form->QelFormEx1->QelParamMap().setValue(titleKey(field), title);
    applyTitle(grid->ButtonedEdit(), title);
}

QString LookupTitle(TQelForm *form, const QString &field)
{
    // An empty field skips the map and gives an empty layout.
    return field.isEmpty() ? QString() : form->QelFormEx1->QelParamMap().getValue(titleKey(field));
}

void BindLookupTitle(TQelForm *form, TkivInputGrid *grid)
{
    // The QPointer makes both handlers do nothing once the form has been destroyed.
    QPointer<TQelForm> owner(form);
    grid->setOnQelDropDowned([owner, grid](QObject *) {
        if (owner)
            applyToEditor(owner, grid);
    });
    grid->setOnQelShowGridSize([owner, grid](QObject *, int &, int &) {
        if (owner)
            applyToEditor(owner, grid);
    });
}

} // namespace qel::master
