/*
 * Edits and reads the rows of a list control through the toolkit list widget behind a Control
 * handle. Each call looks the widget up afresh. When the handle no longer names a live list, the
 * call does nothing or returns an empty answer. Every change runs under a signal blocker, so the
 * toolkit emits no selection signal for it.
 */
#include "app/platform/list_box.h"

#include "app/platform/qt_session.h"
#include "app/platform/qt_text.h"

#include <QListWidget>
#include <QSignalBlocker>

namespace ombrel::platform {

namespace {

QListWidget* listOf(Control control)
{
    ControlEntry const* e = entry(control);
    // qobject_cast gives null when the widget is not a list, so a handle of another kind is
    // treated as missing.
    return e ? qobject_cast<QListWidget*>(e->widget.data()) : nullptr;
}

void select(QListWidget& list, int row)
{
    QSignalBlocker const quiet(&list);
    if (row < 0 || row >= list.count()) {
        list.setCurrentRow(-1);
        list.clearSelection();
        return;
    }
    list.setCurrentRow(row);
    list.scrollToItem(list.item(row));
}

} // namespace

void clearRows(Control control)
{
    if (QListWidget* list = listOf(control)) {
        QSignalBlocker const quiet(list);
        list->clear();
    }
}

void addRow(Control control, std::u16string_view text)
{
    if (QListWidget* list = listOf(control)) {
        QSignalBlocker const quiet(list);
        list->addItem(toQString(text));
    }
}

void setRows(Control control, std::span<std::u16string const> rows, int selected)
{
    QListWidget* list = listOf(control);
    if (!list)
        return;
    {
        QSignalBlocker const quiet(list);
        // Repaints are suspended while rows are added one by one and resumed before the selection
        // is made.
        list->setUpdatesEnabled(false);
        list->clear();
        for (std::u16string const& row : rows)
            list->addItem(toQString(row));
        list->setUpdatesEnabled(true);
    }
    // This runs after the blocker's scope ends, but select installs its own blocker.
    select(*list, selected);
}

int rowCount(Control control)
{
    QListWidget* list = listOf(control);
    return list ? list->count() : 0;
}

std::u16string rowText(Control control, int row)
{
    QListWidget* list = listOf(control);
    if (!list || row < 0 || row >= list->count())
        return {};
    return fromQString(list->item(row)->text());
}

int selectedRow(Control control)
{
    QListWidget* list = listOf(control);
    if (!list)
        return -1;
    QList<QListWidgetItem*> const chosen = list->selectedItems();
    return chosen.isEmpty() ? -1 : list->row(chosen.front());
}

void selectRow(Control control, int row)
{
    if (QListWidget* list = listOf(control))
        select(*list, row);
}

} // namespace ombrel::platform
