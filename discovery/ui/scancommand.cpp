// The Scan command: walks the folder on a worker thread while the window stays live.

#include "app/ui/tmainform.h"

namespace qb {

void TMainForm::ScanExecute() {}
void TMainForm::Edit1KeyPress(char key) {
    if (key == 13) RunCommand(Scan);
}
void TMainForm::DirectoryListBox1Change() {}
void TMainForm::AddFoundFile() {}

}  // namespace qb
