#pragma once
// TfPupGridGroup: the grouping pop-up of a class report grid frame ("分组过滤"). Bound to
// the frame's grid it lists the grid's text columns; "确定" groups the grid's rows by the
// checked ones, summing its money and count columns, into a result grid with a sum row;
// "过滤" turns the checked result rows into column filters of the bound grid, applied in
// one batch. It floats inside the frame, "隐藏" and closing only hide it, and its edges
// (a 39-pixel band) size it with the left button.
// Call order: construct, SetCrmGrid, show. Main thread only.

#include <QFrame>
#include <QPointer>
#include <QStringList>

class QPushButton;
class TCrmGrid;

namespace qel::startup
{

class TfPupGridGroup : public QFrame
{
    Q_OBJECT
public:
    static constexpr int EdgeMargin = 39;

    explicit TfPupGridGroup(QWidget *parent = nullptr);
    ~TfPupGridGroup() override;

    // Lists the grid's columns: money and count columns are summed, every other column with
    // a caption may be grouped. Clears the results.
    void SetCrmGrid(TCrmGrid *grid);
    void ClearGroupData();
    // "确定": false (with the message) when every field is checked.
    bool Group();
    // "过滤": the checked result rows as the bound grid's column filters.
    void Filter();

    // The load of the bound grid that the results were grouped from.
    qint64 PaintId() const { return m_paintId; }
    void setPaintId(qint64 id) { m_paintId = id; }
    QStringList FieldList() const { return m_fields; }
    QStringList MoneyFieldList() const { return m_moneyFields; }
    QStringList GroupFieldList() const { return m_groupFields; }

    TCrmGrid *sgField = nullptr; // "字段"
    TCrmGrid *SG = nullptr;      // the grouped rows
    QPushButton *btnOK = nullptr;     // "确定"
    QPushButton *btnFilter = nullptr; // "过滤"
    QPushButton *btnHide = nullptr;   // "隐藏"
    QPushButton *btnExport = nullptr; // hidden: the results to Excel

protected:
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    // Qt::Edges of the band the point lies in.
    Qt::Edges edgesAt(const QPoint &p) const;

    QPointer<TCrmGrid> m_grid;
    QStringList m_fields, m_captions, m_moneyFields, m_groupFields;
    qint64 m_paintId = -1;
    Qt::Edges m_sizing;
    QPoint m_pressPos;
    QRect m_pressGeometry;
};

} // namespace qel::startup
