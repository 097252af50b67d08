#pragma once
// Working state of the folder scan, the file list view and the drive box,
// kept by the main window for its life.

#include "app/ui/tmainform.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qb {

struct TMainForm::TScanState {
    // How far the view has caught up with the list during a scan: entries
    // the growth rule has seen, and entries whose width is in the scroll width.
    int32_t SeenCount = 0;
    int32_t MeasuredCount = 0;
    // The folder last shown on each drive root, for switching back to it.
    std::map<std::string, std::string> LastFolderOnDrive;
    // Notes folder as the last one shown on the drive that holds it.
    void NoteFolder(const std::vector<std::string>* roots, const std::string& folder);
};

}  // namespace qb
