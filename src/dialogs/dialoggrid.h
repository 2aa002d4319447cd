#pragma once

#include <initializer_list>

class QGridLayout;

// The size of an empty cell of a dialog's grid, in pixels.
inline constexpr int kDialogCell = 10;

// Dialog grids are laid out cell by cell as designed, numbered from 1: the gaps are empty
// rows and columns of one default cell, so the layout itself adds no spacing or margins.
void setDialogGridSpacing(QGridLayout* grid, std::initializer_list<int> emptyRows,
                          std::initializer_list<int> emptyColumns);
