#pragma once

// Rows of a List control. Every change made here is programmatic and sends
// no message: rebuilding the list and restoring its selection never runs
// the handler meant for the user's choice.

#include "app/platform/controls.h"

#include <span>
#include <string>
#include <string_view>

namespace ombrel::platform {

void clearRows(Control list);
void addRow(Control list, std::u16string_view text);
// Replaces every row, then selects the given row (-1: none).
void setRows(Control list, std::span<std::u16string const> rows, int selected);

int rowCount(Control list);
std::u16string rowText(Control list, int row);

// The selected row, -1 when none.
int selectedRow(Control list);
// Selects the row and scrolls it into view; -1 or a row out of range clears the selection.
void selectRow(Control list, int row);

} // namespace ombrel::platform
