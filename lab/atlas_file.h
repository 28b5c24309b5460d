#pragma once

#include <filesystem>

#include "ecology/ecology.h"
#include "lab/settings.h"

namespace ombrel {

// Atlas files (".veskeco"): the header "VESK_ECOLOGY 8 <cells> <species> 0",
// the parameter block, the habitat table and one record per catalogue
// species. Written version 8; the ecology's reader accepts versions 4 to 8.

// Checks the catalogue's identifiers and bond lists before anything is
// written. Raises std::runtime_error "Unsafe or duplicate species ID",
// "Unsafe parent ID" or "Incomplete bond geometry" on the first offence.
void safeIds(vesk::Ecology const& ecology);

// Writes the habitat table and catalogue of `ecology` (and the parameters,
// when given) to path + ".tmp", reads that file back into a scratch ecology
// and moves it over path. Raises std::runtime_error on failure: the
// identifier messages, a validation message, "Cannot write atlas", the
// reader's numbered message naming the temporary file or "Cannot replace
// destination file". The destination is touched only by a successful move.
void writeAtlas(std::filesystem::path const& path, vesk::Ecology const& ecology, Settings const* settings);

} // namespace ombrel
