/*
 * Clears a grid's margins and spacing, then gives the listed rows and columns a minimum size,
 * without which empty ones would collapse.
 */
#include "dialogs/dialoggrid.h"

#include <QGridLayout>

void setDialogGridSpacing(QGridLayout* grid, std::initializer_list<int> emptyRows,
                          std::initializer_list<int> emptyColumns) {
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    for (int row : emptyRows)
        grid->setRowMinimumHeight(row, kDialogCell);
    for (int column : emptyColumns)
        grid->setColumnMinimumWidth(column, kDialogCell);
}
