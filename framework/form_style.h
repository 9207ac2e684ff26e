#pragma once
// TkivFormStyle: the one component that gives every window its background colour, default
// font, skin pack, balloon hint and owner-drawn menus. The host data module holds the only
// instance; every setter restyles all open windows at once (top-level windows and the
// module forms hosted in tabs), except between BeginUpdate and EndUpdate.
//
// It also fingerprints a form's entered values: GetFromValue lists them as name=value
// lines and GetMD5ByFromValue digests the sorted list.

#include "framework/kiv_hint.h"
#include "platform/vcl/color.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QPainter;
class QProxyStyle;
class QRect;
class QWidget;
class TImageList;
class TStringList;
class TkivSkinData;

// A menu item's own handlers; an item that has one keeps it when the style takes over menus.
using TMenuDrawItemEvent = std::function<void(QAction *item, QPainter &canvas, const QRect &rect, bool selected)>;
using TMenuMeasureItemEvent = std::function<void(QAction *item, int &width, int &height)>;
void SetMenuItemDrawHandler(QAction *item, TMenuDrawItemEvent handler);
void SetMenuItemMeasureHandler(QAction *item, TMenuMeasureItemEvent handler);
bool HasMenuItemDrawHandler(const QAction *item);
bool HasMenuItemMeasureHandler(const QAction *item);
// The image list a menu's items draw from (not owned); the item's picture is its
// "ImageIndex" property.
void SetMenuImages(QMenu *menu, TImageList *images);
TImageList *MenuImages(const QMenu *menu);

// The application's main window (the client's; none in a bare module host).
QWidget *ApplicationMainForm();
void SetApplicationMainForm(QWidget *form);

class TkivFormStyle : public QObject
{
    Q_OBJECT
public:
    // ScaleSize comes in as 100; another answer scales the form's menu items.
    using TOnItemSize = std::function<void(QObject *sender, QWidget *form, int &scaleSize)>;

    explicit TkivFormStyle(QObject *owner = nullptr);
    ~TkivFormStyle() override;

    int FMenuDeltaX = 4;
    int FMenuBarHeight = 24;
    // A font change also rescales the main window's navigation bars.
    bool QelChangeNavigate = false;

    QFont QelDefaultFont() const { return m_defaultFont; }
    void setQelDefaultFont(const QFont &font);
    TColor QelBackGroundColor() const { return m_backGroundColor; }
    void setQelBackGroundColor(TColor c);
    TColor QelGradientStartColor() const { return m_gradientStartColor; }
    void setQelGradientStartColor(TColor c);
    TColor QelSelectedColor() const { return m_selectedColor; }
    void setQelSelectedColor(TColor c);
    TkivSkinData *QelSkinData() const { return m_skinData; }
    void setQelSkinData(TkivSkinData *skin); // not owned
    bool QelCustomHint() const { return m_customHint; }
    void setQelCustomHint(bool on);
    TkivHint *QelkivHint() const { return m_hint.get(); }
    TkivHint::TOnQelShowHint OnQelShowHint() const;
    void setOnQelShowHint(TkivHint::TOnQelShowHint handler);
    TkivHint::TOnQelPrepareHint OnQelPrepareHint() const;
    void setOnQelPrepareHint(TkivHint::TOnQelPrepareHint handler);
    TOnItemSize OnQelItemSize;

    void Loaded();
    void BeginUpdate() { m_updateStyle = false; }
    void EndUpdate();
    bool Updating() const { return !m_updateStyle; }

    void InitFormStyle(QWidget *form) { InitFormFrame(form); }
    void InitFrameStyle(QWidget *frame) { InitFormFrame(frame); }
    // Styles one form or frame and everything it owns, frames recursively.
    void InitFormFrame(QWidget *form);
    // One control of form, as InitFormFrame styles each control: for a control built after
    // its form was styled.
    void InitLateControl(QObject *c, QWidget *form) { styleComponent(c, form); }
    // Only the form's own colour, which InitFormFrame gives first: a form that takes it
    // before building its controls spares the palette change that InitFormFrame would
    // otherwise pass down through all of them. InitFormFrame must still follow.
    void InitFormColor(QWidget *form);
    // The form's menus become owner-drawn; their items get the style's handlers unless they
    // have their own.
    void setDrawMenu(QWidget *form);

    void GetFromValue(QObject *form, TStringList &strList, QWidget *parent, const QString &prefix) const;
    QString GetMD5ByFromValue(QObject *form, QWidget *parent) const;

    // The style's own measuring and drawing of a menu item (what owner-drawn menus use).
    QSize MeasureMenuItem(QAction *item) const;
    void DrawMenuItem(QAction *item, QPainter &canvas, const QRect &rect, bool selected) const;

    // Every window the setters restyle, in order: top-level windows, then forms hosted
    // inside other windows.
    static QList<QWidget *> OpenForms();

private:
    void restyleAll();
    void styleComponent(QObject *c, QWidget *form);
    int itemScale(const QAction *item) const;

    bool m_updateStyle = true;
    QFont m_defaultFont;
    TColor m_selectedColor = clHighlight;
    TColor m_backGroundColor = clBtnFace;
    TColor m_gradientStartColor = clWhite;
    QPointer<TkivSkinData> m_skinData;
    bool m_customHint = true;
    std::unique_ptr<TkivHint> m_hint;
    std::unique_ptr<QProxyStyle> m_menuStyle;
    std::unique_ptr<QObject> m_hintFilter;
};
