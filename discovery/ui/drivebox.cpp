// The drive box: the mounted volumes, switching the folder list between them.
// Switching to a drive goes to the folder last shown on it in this run, or
// to its root; picking the drive the folder list is on changes nothing.

#include "discovery/ui/drivebox.h"

#include "app/ui/tmainform.h"
#include "discovery/drives.h"
#include "discovery/ui/directorylistbox.h"
#include "discovery/ui/scanstate.h"
#include "platform/pathprefix.h"

#include <QComboBox>

namespace qb {

int DriveOfFolder(const std::vector<std::string>& roots, const std::string& folder) {
    int drive = -1;
    for (size_t i = 0; i < roots.size(); ++i)
        if (IsAtOrUnder(folder, roots[i]) &&
            (drive < 0 || WithoutTrailingSlashes(roots[i]).size() > WithoutTrailingSlashes(roots[drive]).size()))
            drive = static_cast<int>(i);
    return drive;
}

void TMainForm::TScanState::NoteFolder(const std::vector<std::string>* roots, const std::string& folder) {
    if (!roots) return;
    const int drive = DriveOfFolder(*roots, folder);
    if (drive >= 0) LastFolderOnDrive[(*roots)[drive]] = folder;
}

IDriveProvider& TMainForm::Drives() {
    if (FEnvironment.Drives) return *FEnvironment.Drives;
    if (!FOwnDrives) FOwnDrives = std::make_unique<TLinuxDriveProvider>();
    return *FOwnDrives;
}

void TMainForm::BuildDriveList() {
    std::optional<TDriveList> drives = qb::BuildDriveList(Drives());
    if (!drives) return;  // no drives reported: the box keeps what it shows
    ComboBox1->clear();
    if (!DriveRoots) DriveRoots = std::make_unique<std::vector<std::string>>();
    if (!DriveLabels) DriveLabels = std::make_unique<std::vector<std::string>>();
    *DriveRoots = std::move(drives->Roots);
    *DriveLabels = std::move(drives->Labels);
    for (const std::string& entry : drives->Entries)
        ComboBox1->addItem(QString::fromUtf8(entry.data(), static_cast<int>(entry.size())));
    // No drive is picked until the user or the settings pick one.
    ComboBox1->setCurrentIndex(-1);
}

void TMainForm::ComboBox1DropDown() {
    // The list stays as it was built at start-up.
}

void TMainForm::ComboBox1Change() {
    const int index = ComboBox1->currentIndex();
    std::string root;
    if (DriveRoots && index >= 0 && index < static_cast<int>(DriveRoots->size())) root = (*DriveRoots)[index];

    bool switched = false;
    if (!root.empty()) {
        try {
            const std::string current = DirectoryListBox1->Directory();
            const int currentDrive = DriveOfFolder(*DriveRoots, current);
            if (currentDrive >= 0 && (*DriveRoots)[currentDrive] == root) {
                switched = true;  // already there: nothing changes
            } else {
                ScanState->NoteFolder(DriveRoots.get(), current);
                const auto last = ScanState->LastFolderOnDrive.find(root);
                const std::string target = last != ScanState->LastFolderOnDrive.end() ? last->second : root;
                try {
                    DirectoryListBox1->SetDirectory(target);
                } catch (const std::exception&) {
                    if (target == root) throw;
                    DirectoryListBox1->SetDirectory(root);  // the last folder is gone: the root
                }
                switched = true;
            }
        } catch (const std::exception&) {
            // The drive cannot be entered; not reported.
        }
    }
    if (switched) {
        LastDriveIndex = index;
    } else if (LastDriveIndex >= 0 && LastDriveIndex < ComboBox1->count()) {
        ComboBox1->setCurrentIndex(LastDriveIndex);
    }
}

}  // namespace qb
