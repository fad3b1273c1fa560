#pragma once
// A resource list shown in a window's list control: the columns with their
// widths (shares taken of the control's width at this moment), the rows with
// their tags (Qt::UserRole of the first column) and tool tips, as the fill
// says (left alone, rows removed, or all replaced). The control's sort state
// is kept: a list the operator sorted stays sorted on the same column.
#include "platform/Lista.h"

#include <QVariant>

class QTreeWidget;
class QTreeWidgetItem;

namespace vorn::widgets {

void mostraLista(QTreeWidget* lista, const platform::Lista& l);

// The tag of a row shown by mostraLista (invalid for none).
QVariant tagDaLinha(const QTreeWidgetItem* linha);
// The stored row that a row shown by mostraLista stands for (invalid for none).
QVariant linhaGuardada(const QTreeWidgetItem* linha);

} // namespace vorn::widgets
