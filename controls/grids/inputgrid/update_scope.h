#pragma once
// The grid's BeginUpdate/EndUpdate bracket held for a scope.

#include "controls/grids/inputgrid/input_grid.h"

class UpdateScope
{
public:
    explicit UpdateScope(TkivInputGrid *g) : m_g(g) { m_g->BeginUpdate(); }
    ~UpdateScope() { m_g->EndUpdate(); }
    UpdateScope(const UpdateScope &) = delete;
    UpdateScope &operator=(const UpdateScope &) = delete;

private:
    TkivInputGrid *m_g;
};
